// The main window's manager of tabbed child windows and modal task forms.
#pragma once
#include <QString>

class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual void OpenTaskFile(const QString& fileName) = 0;
    virtual void ActivatePage(int index) = 0;
    virtual int PageCount() = 0;
    // Closes and frees every tab, the last first; stops at a tab whose window declines to
    // close (the user kept its pending edits) and returns false then.
    virtual bool CloseAll() = 0;
};
