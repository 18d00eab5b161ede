/*
 * Builds three small dialogs in code and connects each button to its slot. The widgets hang on Qt
 * parents, which delete them with the dialog. The option travels from the static
 * TTarrowindSettings value into the check box and comes back only through OK, which also saves it.
 * The system information goes from the application object through SystemInfoLines into memInfo at
 * every show event, and from there by way of memHide to the clipboard.
 */
#include "desktop/dialogs/USmallDialogs.h"

#include "core/UTarrowind.h"
#include "core/USysUtils.h"
#include "desktop/app/UDesktopSettings.h"
#include "desktop/app/UGUIAgent.h"
#include "desktop/app/UQtText.h"
#include "desktop/app/UUIHelpers.h"
#include "desktop/dialogs/UVersion.h"
#include "desktop/tasks/UTarrowindSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // With the default format QLabel guesses whether a text is rich text, so a text containing
    // tags would be rendered; here it is shown letter by letter.
    label->setTextFormat(Qt::PlainText);
    return label;
}
}  // namespace

// --- about box -------------------------------------------------------------------------

TAboutBoxDialog::TAboutBoxDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBoxDialog"));
    setWindowTitle(QStringLiteral("About"));
    setMinimumSize(393, 213);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    ProgramIcon = NewLabel(panel, "ProgramIcon");
    QIcon icon = QApplication::windowIcon();
    // An application without a window icon gives a null icon, whose pixmap would leave the label
    // blank, so the style's computer icon stands in.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    ProgramIcon->setPixmap(icon.pixmap(48, 48));
    ProgramIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    ProductName = NewLabel(panel, "ProductName", QStringLiteral("Vendrakolith (") + QStr(GetPlatformName()) + ")");
    // font() gives a copy, so the changes count only after setFont. A 10 point label font becomes
    // 13 point bold.
    QFont big = ProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    ProductName->setFont(big);
    VersionLabel = NewLabel(panel, "VersionLabel", VersionLabelText());
    Copyright = NewLabel(panel, "Copyright", CopyrightText());
    // The mouse can select these three texts for copying; HyperLink is left out because
    // MakeLinkLabel sets it up below.
    for (QLabel* l : {ProductName, VersionLabel, Copyright})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    HyperType = NewLabel(panel, "HyperType", QStringLiteral("HomePage:"));
    const QUrl home = HomePageUrl();
    HyperLink = NewLabel(panel, "HyperLink", home.toString());
    MakeLinkLabel(HyperLink, QStringLiteral("HomePage"));
    // An invalid address also gives HyperLink an empty text, so caption and link are hidden
    // together and no lone "HomePage:" remains.
    HyperType->setVisible(home.isValid());
    HyperLink->setVisible(home.isValid());

    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(VersionLabel);
    texts->addWidget(Copyright);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(HyperType);
    // The stretch of 1 gives the link all the spare width of the row, so it starts right after its
    // caption.
    linkRow->addWidget(HyperLink, 1);
    texts->addLayout(linkRow);
    texts->addStretch(1);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(ProgramIcon);
    panelLayout->addSpacing(12);
    panelLayout->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // The button's own click closes the dialog; the button box's accepted signal is not connected.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(buttons);
    // Return, at once, closes the box rather than opening the link that comes first.
    OKButton->setFocus();
}

// --- options ---------------------------------------------------------------------------

TTarrowindOptionDlg::TTarrowindOptionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TarrowindOptionDlg"));
    setWindowTitle(QStringLiteral("Options"));
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    chkUseLobValueAsName = new QCheckBox(
        QStringLiteral("Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  "), bevel);
    chkUseLobValueAsName->setObjectName(QStringLiteral("chkUseLobValueAsName"));
    // The setting is read once, at construction. A dialog kept and shown again would still have
    // the box as the user left it, not the current setting.
    chkUseLobValueAsName->setChecked(TTarrowindSettings::UseLobValueAsName);
    auto* bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->addWidget(chkUseLobValueAsName);
    bevelLayout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    btnOKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOKBtn->setObjectName(QStringLiteral("btnOKBtn"));
    btnOKBtn->setDefault(true);
    btnCancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancelBtn->setObjectName(QStringLiteral("btnCancelBtn"));
    connect(btnOKBtn, &QPushButton::clicked, this, &TTarrowindOptionDlg::btnOKBtnClick);
    // Cancel needs no undoing: the check box state is copied to the setting in btnOKBtnClick and
    // nowhere else here.
    connect(btnCancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel, 1);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

void TTarrowindOptionDlg::btnOKBtnClick()
{
    // Save() takes no argument, so the new value has to be in the static setting before the call;
    // the old one is kept here to put back if Save() throws.
    const bool old = TTarrowindSettings::UseLobValueAsName;
    TTarrowindSettings::UseLobValueAsName = chkUseLobValueAsName->isChecked();
    try {
        TTarrowindSettings::Save();
    } catch (const std::exception& e) {
        // Not saved: the program keeps the value the file holds, and the dialog stays.
        TTarrowindSettings::UseLobValueAsName = old;
        TGUIAgent::Get()->ShowMessage(QStringLiteral("The option could not be saved: ") + QStr(e.what()),
                                      QMessageBox::Critical, QStringLiteral("Options"), this);
        // Returning before accept() keeps the dialog open with the user's choice still in the
        // check box, so OK can be tried again.
        return;
    }
    accept();
}

// --- database information --------------------------------------------------------------

QStringList SystemInfoLines(const QString& info)
{
    QStringList lines;
    // replace() changes its string in place, hence the copy of info. For example "A\r\n\r\n
    // B\r\n" splits into "A", "", "  B" and "", of which "A" and "  B" are kept.
    for (const QString& line : QString(info).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n')) {
        // Carriage returns that were not part of a "\r\n" pair go here. The blank test below uses
        // a further trimmed copy, so a line that is kept retains its indentation.
        const QString trimmed = QString(line).remove('\r');
        if (!trimmed.trimmed().isEmpty())
            lines << trimmed;
    }
    return lines;
}

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBInfoDlg"));
    setWindowTitle(QStringLiteral("Database Information"));
    resize(658, 348);
    pgcInfo = new QTabWidget(this);
    pgcInfo->setObjectName(QStringLiteral("pgcInfo"));
    pgcInfo->setAccessibleName(QStringLiteral("Database Information"));
    tsInfo = new QWidget(pgcInfo);
    tsInfo->setObjectName(QStringLiteral("tsInfo"));
    pgcInfo->addTab(tsInfo, QStringLiteral(" Info"));
    memInfo = new QPlainTextEdit(tsInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    memInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memInfo->setAccessibleName(QStringLiteral("Info"));
    // memHide is a staging buffer for btnCopyClick. It is hidden and not added to the page layout,
    // so it takes no room on the tab.
    memHide = new QPlainTextEdit(tsInfo);
    memHide->setObjectName(QStringLiteral("memHide"));
    memHide->hide();
    auto* pageLayout = new QVBoxLayout(tsInfo);
    pageLayout->addWidget(memInfo);

    tlbInfo = new QToolBar(this);
    tlbInfo->setObjectName(QStringLiteral("tlbInfo"));
    tlbInfo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Makes one tool button and adds it to the bar; the order of the calls is the order of the
    // buttons.
    auto addButton = [this](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(tlbInfo);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        // The ampersand marks the shortcut letter in the caption, but a tool tip would show it, so
        // "C&lose" becomes "Close".
        b->setToolTip(QString(caption).remove(QLatin1Char('&')));
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tlbInfo->addWidget(b);
        return b;
    };
    btnClose = addButton("btnClose", QStringLiteral("C&lose"), QStyle::SP_DialogCloseButton);
    btnCopy = addButton("btnCopy", QStringLiteral("&Copy"), QStyle::SP_FileDialogDetailedView);
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);
    connect(btnCopy, &QToolButton::clicked, this, &TDBInfoDlg::btnCopyClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcInfo, 1);
    layout->addWidget(tlbInfo);
}

void TDBInfoDlg::LoadInfo()
{
    // Clearing first means that a failed query leaves the box empty instead of showing the text of
    // an earlier load.
    memInfo->clear();
    QString info;
    try {
        info = QStr(TTarrowind::GetTarrowind()->GetSystemInfo());
    } catch (const std::exception&) {
        // No application object (a window made alone): nothing to show.
    }
    // The final line end is added only when there are lines: "A" and "B" give "A\nB\n", while
    // empty information leaves the box empty.
    const QStringList lines = SystemInfoLines(info);
    if (!lines.isEmpty())
        memInfo->setPlainText(lines.join('\n') + '\n');
}

void TDBInfoDlg::showEvent(QShowEvent* e)
{
    // Loading comes before the base handler and again with each later show event, so a dialog that
    // is hidden and shown again has current text.
    LoadInfo();
    QDialog::showEvent(e);
}

void TDBInfoDlg::btnCopyClick()
{
    // The text of memInfo already ends with a line end when it has lines, so "A\n" is copied as
    // "A\n\n". With an empty box the clipboard receives a single line end.
    memHide->setPlainText(memInfo->toPlainText() + '\n');
    QApplication::clipboard()->setText(memHide->toPlainText());
}
