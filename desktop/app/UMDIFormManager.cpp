/*
 * Switches and counts pages directly on the tab widget it is given, and leaves closing them to a
 * pager that it owns and that works on the same widget.
 */
#include "desktop/app/UMDIFormManager.h"

#include "desktop/app/UMDIPager.h"

#include <QTabWidget>

TMDIFormManager::TMDIFormManager(QWidget* mainWindow, QTabWidget* pageControl)
    : FMainWindow(mainWindow), FPageControl(pageControl),
      FPager(std::make_unique<TMDIPager>(mainWindow, pageControl))
{
}

// Deleting the pager needs the full TMDIPager type, which is known here.
TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivatePage(int index)
{
    FPageControl->setCurrentIndex(index);
}

int TMDIFormManager::PageCount()
{
    return FPageControl->count();
}

bool TMDIFormManager::CloseAll()
{
    return FPager->CloseAll();
}
