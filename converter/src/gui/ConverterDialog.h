// The converter's dialog: five pages of options, the buttons that start a
// conversion or a merge on a worker thread, save the options and open help.
// Every control carries the objectName "id<number>" of its control id.
#pragma once

#include "core/ConversionSteps.h"
#include "core/ConverterPaths.h"
#include "core/RunSettings.h"
#include "core/Worker.h"
#include "gui/DialogPorts.h"
#include "gui/QtRunHost.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace m2quom {

extern const char* const kDialogTitle;

class ConverterDialog : public QDialog {
    Q_OBJECT
public:
    ConverterDialog(ConverterPaths paths, ConversionSteps& steps, DialogPorts ports, QWidget* parent = nullptr);
    ~ConverterDialog() override;

    const RunSettings& settings() const { return settings_; }
    RunController& runs() { return runs_; }
    QtRunHost& runHost() { return host_; }
    QTabWidget* pages() const { return pages_; }

    // Every control back into the options (Save, Convert, Transform do this first).
    void readBack();

private:
    void buildBasics();
    void buildExtended();
    void buildMidi();
    void buildTransform();
    void buildMachine();
    void setUpFromOptions();
    void offerCatalogChoices();

    void save();
    void startRun(int mode);
    void kill();
    void help();
    void getGenerators();
    void waveRadioChanged();
    void mergeWithChanged();
    void browse(int button);

    QLineEdit* edit(int id, const QString& text = {});
    QCheckBox* check(int id, const QString& label);
    QRadioButton* radio(int id, const QString& label, QButtonGroup* group);
    QPushButton* button(int id, const QString& label);
    QWidget* heading(int id, const QString& label);
    QLineEdit* lineEdit(int id) const;
    QAbstractButton* toggle(int id) const;
    bool checked(int id) const;
    void setChecked(int id, bool on);
    void setNumber(int id, int value);
    int number(int id, int current) const;
    float decimal(int id, float current) const;
    void fillSourceList(const std::vector<ListedMachine>& machines);

    ConverterPaths paths_;
    ConversionSteps& steps_;
    DialogPorts ports_;
    RunSettings settings_;
    RunController runs_;
    QtRunHost host_;
    QHash<int, QWidget*> controls_;
    QTabWidget* pages_ = nullptr;
    QListWidget* sourceList_ = nullptr;
    QString lastFolder_;
};

} // namespace m2quom
