// The "Html" view: the value as an HTML page, shown without loading anything it refers to
// (no remote and no local resource). It does not edit.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

#include <QTextBrowser>

// A browser that loads nothing but the document it is given.
class TSealedTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TSealedTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    int ResourceRequests() const { return FRequests; }

private:
    int FRequests = 0;
};

class THtmlDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit THtmlDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Html"); }
    QString GetFileFilter() const override
    {
        return QStringLiteral("Html file (*.htm;*.html)|*.htm;*.html|Text file (*.txt)|*.txt|All (*.*)|*.*");
    }
    void ApplyToField() override;
    void SetDataLink(TFieldDataLink* link) override;
    void ClearView() override;
    void LoadFromFile() override;
    TSealedTextBrowser* Browser() const { return FBrowser; }

private:
    void ShowHtml();
    TSealedTextBrowser* FBrowser;
};
