// The tab part of the form manager, over a page control.
#pragma once
#include "desktop/app/UFormManager.h"

#include <memory>

class QTabWidget;
class QWidget;
class TMDIPager;

class TMDIFormManager : public TFormManager {
public:
    TMDIFormManager(QWidget* mainWindow, QTabWidget* pageControl);
    ~TMDIFormManager() override;
    void ActivatePage(int index) override;
    int PageCount() override;
    bool CloseAll() override;
    TMDIPager* Pager() const { return FPager.get(); }

protected:
    QWidget* FMainWindow;
    QTabWidget* FPageControl;
    std::unique_ptr<TMDIPager> FPager;
};
