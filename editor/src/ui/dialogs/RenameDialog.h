// The Rename dialog: one name, shown fully selected so that typing replaces
// it. The caller decides what an empty, unchanged or taken name means (the
// machine view's rename says "Invalid name").
// User-interface thread only.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;

class CRenameDlg : public QDialog {
public:
    explicit CRenameDlg(const QString& title, QWidget* parent = nullptr);

    void SetName(const std::string& name);
    std::string Name() const;
    QLineEdit* NameEdit() const { return edit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edit;
};

// Runs the dialog modally with the current name; the name as edited, or
// nothing when cancelled.
std::optional<std::string> RunRenameDialog(const std::string& title, const std::string& current, QWidget* parent);
