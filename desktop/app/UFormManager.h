// The main window's manager of tabbed child windows and modal task forms.
#pragma once
#include <QString>

class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual void OpenTaskFile(const QString& fileName) = 0;
    virtual void ActivatePage(int index) = 0;
    virtual int PageCount() = 0;
    // Frees every tab, the last first.
    virtual void CloseAll() = 0;
};
