/*
 * Shows the session's machine types in a two-level tree, Generators and Effects, with each type's
 * address stored on its item. Changing the current item proposes a name from the type's short name
 * and the song, and shows the type's real name and author; selecting a category clears these. OK
 * is enabled only when a type is selected and the name is not empty. accept records that type and
 * name as the choice that RunNewMachineDialog returns.
 */
#include "ui/dialogs/NewMachineDialog.h"

#include "core/session/SongSession.h"
#include "ui/ElidedLabel.h"

#include <graph/MachineType.h>
#include <song/Song.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role that carries a CMachineType address as an integer; only type items set it.
constexpr int TypeRole = Qt::UserRole;

void AddTypes(QTreeWidgetItem* parent, const std::vector<const CMachineType*>& types)
{
    for (const CMachineType* type : types) {
        auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(type->name)));
        // The item keeps only the address, so the types from session.MachineTypes() must stay
        // alive while the dialog is open.
        item->setData(0, TypeRole, QVariant::fromValue(reinterpret_cast<quintptr>(type)));
    }
}

}  // namespace

CNewMachineDlg::CNewMachineDlg(CSongSession& session, QWidget* parent) : QDialog(parent), session(session)
{
    setObjectName("NewMachineDialog");
    setWindowTitle("New machine");
    tree = new QTreeWidget(this);
    tree->setObjectName("TypeTree");
    tree->setHeaderHidden(true);
    tree->setMinimumSize(180, 220);
    name = new QLineEdit(this);
    name->setObjectName("Name");
    realName = new CElidedLabel(this);
    realName->setObjectName("RealName");
    author = new CElidedLabel(this);
    author->setObjectName("Author");

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Shown as the dialog always had them; they have no action.
    buttons->addButton("&Refresh List", QDialogButtonBox::ActionRole)->setEnabled(false);
    buttons->addButton("More Info...", QDialogButtonBox::ActionRole)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(tree, 0, 0, 1, 2);
    grid->addWidget(buttons, 0, 2, 4, 1);
    grid->addWidget(new QLabel("Name", this), 1, 0);
    grid->addWidget(name, 1, 1);
    grid->addWidget(new QLabel("Real name", this), 2, 0);
    grid->addWidget(realName, 2, 1);
    grid->addWidget(new QLabel("Author", this), 3, 0);
    grid->addWidget(author, 3, 1);

    MachineTypeTree types = MachineTypeTreeOf(session.MachineTypes());
    auto* generators = new QTreeWidgetItem(tree, QStringList("Generators"));
    // Categories get no TypeRole data, so SelectedType reads them as null.
    auto* effects = new QTreeWidgetItem(tree, QStringList("Effects"));
    AddTypes(generators, types.generators);
    AddTypes(effects, types.effects);
    tree->expandAll();

    // The new-item argument is not used; OnSelectionChanged reads currentItem itself.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    connect(name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
}

// Searches only the children of the top-level categories, by displayed name, and returns the first
// match or nullptr.
QTreeWidgetItem* CNewMachineDlg::TypeItem(const QString& typeName) const
{
    for (int top = 0; top < tree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* category = tree->topLevelItem(top);
        for (int i = 0; i < category->childCount(); ++i)
            if (category->child(i)->text(0) == typeName)
                return category->child(i);
    }
    return nullptr;
}

const CMachineType* CNewMachineDlg::SelectedType() const
{
    QTreeWidgetItem* item = tree->currentItem();
    // A category's data is an invalid QVariant, whose quintptr value is 0, which gives nullptr.
    return item ? reinterpret_cast<const CMachineType*>(item->data(0, TypeRole).value<quintptr>()) : nullptr;
}

void CNewMachineDlg::OnSelectionChanged()
{
    const CMachineType* type = SelectedType();
    if (!type) {
        // A category: nothing to propose.
        name->clear();
        realName->SetFullText({});
        author->SetFullText({});
        UpdateOk();
        return;
    }
    MachineTypeTexts texts = TextsOf(*type);
    // Each selection change replaces whatever name was typed with a fresh proposal.
    name->setText(QString::fromStdString(ProposeMachineName(session.Song(), texts.shortName)));
    realName->SetFullText(QString::fromStdString(texts.realName));
    author->SetFullText(QString::fromStdString(texts.author));
    UpdateOk();
}

void CNewMachineDlg::UpdateOk()
{
    // Only an item that is a type can be made: a category, even one without
    // children, is not.
    ok->setEnabled(SelectedType() != nullptr && !name->text().isEmpty());
}

void CNewMachineDlg::accept()
{
    const CMachineType* type = SelectedType();
    // Repeats OK's conditions, so an accept reached while OK is disabled leaves the dialog open.
    if (!type || name->text().isEmpty())
        return;
    // Stores the type's address, not a copy, together with the name as typed.
    choice = NewMachineChoice{type, name->text().toStdString()};
    QDialog::accept();
}

std::optional<NewMachineChoice> RunNewMachineDialog(CSongSession& session, QWidget* parent)
{
    CNewMachineDlg dialog(session, parent);
    // Choice is read only after exec returns Accepted, and by then accept has set it.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}
