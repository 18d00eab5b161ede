// The "Html" view: the value as an HTML page, shown without loading anything it refers to
// (no remote and no local resource). It does not edit.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

#include <QTextBrowser>
#include <QTextDocument>

// A document that reads nothing it refers to: every picture is a placeholder, every style
// sheet and other resource empty. The document itself must answer: when its answer is null,
// Qt reads a local path or file: URL itself, and the picture handler loads the path again
// after an empty or unreadable answer.
class TSealedDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit TSealedDocument(QObject* parent = nullptr);
    int ResourceRequests() const { return FRequests; }
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int FRequests = 0;
};

// A browser that loads nothing but the document it is given.
class TSealedTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TSealedTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    int ResourceRequests() const { return FDocument->ResourceRequests(); }
    // Shows `document`, which the browser takes over, in place of the one it showed.
    void ShowDocument(TSealedDocument* document);

private:
    TSealedDocument* FDocument;
};

class THtmlDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit THtmlDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Html"); }
    TViewKind Kind() const override { return TViewKind::Html; }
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
