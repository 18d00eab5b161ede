// The "Hex" views: the value's bytes in the hex view, for byte fields and for BLOBs. Not
// editable; a file loaded into one replaces the value.
#pragma once
#include "desktop/fieldeditor/UDBViewForm.h"

class THexView;

class TAlterBinaryHexDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TAlterBinaryHexDBViewForm(QWidget* parent = nullptr);
    QString Caption() const override { return QStringLiteral("Hex"); }
    TViewKind Kind() const override { return TViewKind::Hex; }
    void SetDataLink(TFieldDataLink* link) override;
    void ClearView() override;
    void LoadFromFile() override;
    THexView* HexEditor() const { return FHex; }

protected:
    // The field's current bytes into the viewer: the one copy of the value the editor keeps.
    void ShowBytes();
    THexView* FHex;
};

class TAlterBlobHexDBViewForm : public TAlterBinaryHexDBViewForm {
    Q_OBJECT
public:
    explicit TAlterBlobHexDBViewForm(QWidget* parent = nullptr);
};
