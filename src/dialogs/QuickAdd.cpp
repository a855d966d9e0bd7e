/*
 * Builds the quick-add form for one catalog and passes what was typed to the writer. The
 * constructor picks texts by catalog, shows the parents and fixes the new code; accept() then
 * sends that same code with the name to writeQuickAdd. The writer's notice is shown whether or not
 * the row was saved, and only a saved row closes the dialog, with the code as its result. The
 * catalog is held by reference, so it must outlive the dialog.
 */
#include "QuickAdd.h"
#include "shell/FieldBoxes.h"

#include "PickerRules.h"

#include "shell/Procs.h"
#include "shell/Look.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace dialogs {

// The message comes first, so the focus moves once the user has seen it. An empty focus name
// returns early, because findChild without a name could pick an unrelated child.
void showNotice(Frame& dialog, const shell::Notice& n) {
    dialog.session().msg().show(n);
    if (n.focus.isEmpty()) return;
    if (auto* w = dialog.findChild<QWidget*>(n.focus)) w->setFocus();
}

namespace {

// shownParents counts the parent rows on display, not the levels a row is filed under: a division
// shows its unit although parentLevels gives 0 for it.
struct Look {
    QString name, caption, title, codeLabel, nameLabel;
    int shownParents = 0;
};

Look lookOf(QuickAddCatalog c) {
    switch (c) {
    case QuickAddCatalog::City:
        return {"af_anucleopoo", shell::moduleCaption(), "ADICIONAR CIUDAD (Localidad)", "Código Ciudad",
                "Nombre Ciudad", 1};
    case QuickAddCatalog::Building:
        return {"af_augralpoo", shell::productModuleCaption(), "ADICIONAR EDIFICIO", "Código edificio",
                "Nombre edificio", 2};
    case QuickAddCatalog::Office:
        return {"af_aubicapoo", shell::moduleCaption(), "ADICIONAR UBICACION", "Código ubicación",
                "Nombre ubicación", 3};
    case QuickAddCatalog::Division:
        return {"af_adivipoo", shell::moduleCaption(), "ADICIONAR DIVISION (Departamento)", "Código Division",
                "Nombre Division", 1};
    case QuickAddCatalog::Project:
        return {"af_afinanpoo", shell::moduleCaption(), "ADICIONAR PROYECTO", "Código Proyecto",
                "Nombre Proyecto", 1};
    // Person leaves the switch for the return below, which also gives the function a result for a
    // value outside the enum.
    case QuickAddCatalog::Person:
        break;
    }
    return {"af_arespopoo", shell::moduleCaption(), "ADICIONAR RESPONSABLE", "Código", "Nombre", 0};
}

// The width is estimated from the digit 9 with room for two more plus 12 pixels: for 4 characters
// at 8 pixels each, 6 * 8 + 12 = 60.
QLineEdit* readOnlyBox(QWidget* parent, const QString& name, const QString& text, int chars) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    displayOnly(box);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('9')) * (chars + 2) + 12);
    return box;
}

}  // namespace

// lookOf is called in the base initialiser because Frame needs its texts before any member exists.
// A given name replaces only the dialog's own name; caption and title still follow the catalog.
QuickAddDialog::QuickAddDialog(shell::Session& session, data::Table& catalog,
                               QuickAddCatalog which, std::vector<Parent> parents,
                               const QString& name, QWidget* parent)
    : Frame(session, name.isEmpty() ? lookOf(which).name : name, lookOf(which).caption,
            lookOf(which).title, true, parent),
      catalog_(catalog), which_(which), parents_(std::move(parents)) {
    const Look look = lookOf(which);
    // Makes parents_[0] to parents_[2] valid for the loop below, however few the caller passed;
    // entries past the third are dropped.
    parents_.resize(3);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setHorizontalSpacing(12);
    static const char* const kParentLabels[] = {"Unidad", "Ciudad", "Edificio"};
    static const char* const kNoBoxes[] = {"TxtNo_Distr", "TxtNo_Nucleo", "TxtNo_UGral"};
    static const char* const kNameBoxes[] = {"TxtNom_Distr", "TxtNom_Nucleo", "TxtNom_UGral"};
    for (int i = 0; i < look.shownParents; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(readOnlyBox(this, QString::fromLatin1(kNoBoxes[i]),
                                   QString::number(parents_[i].code), 4));
        row->itemAt(0)->widget()->setProperty("alignment", int(Qt::AlignRight | Qt::AlignVCenter));
        auto* nameBox = readOnlyBox(this, QString::fromLatin1(kNameBoxes[i]),
                                    parents_[i].name.trimmed(), 60);
        // Lifts the width limit set by readOnlyBox, so the parent's name can take the rest of the
        // row.
        nameBox->setMaximumWidth(QWIDGETSIZE_MAX);
        row->addWidget(nameBox, 1);
        form->addRow(QString::fromLatin1(kParentLabels[i]), row);
    }

    // Proposed once and kept while the dialog is open. Nothing is reserved: a row added meanwhile
    // under this code is found only when the writer runs.
    code_ = proposeQuickAddCode(catalog_, which_, parents_);
    auto* codeBox = readOnlyBox(this, quickadd::kCodeBox, QString::number(code_), 10);
    codeBox->setAlignment(Qt::AlignRight);
    form->addRow(look.codeLabel, codeBox);

    name_ = new QLineEdit(this);
    name_->setObjectName(quickadd::kNameBox);
    shell::limitToField(name_, catalog_.def().name, quickAddNameField(which_));
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    form->addRow(look.nameLabel, name_);
    // For other catalogs position_ stays null, and accept() relies on that to leave the position
    // empty.
    if (which_ == QuickAddCatalog::Person) {
        position_ = new QLineEdit(this);
        position_->setObjectName(quickadd::kPositionBox);
        shell::limitToField(position_, catalog_.def().name, QStringLiteral("CARGO"));
        form->addRow(QStringLiteral("Cargo"), position_);
    }
    body()->addLayout(form);
    body()->addStretch(1);
    setMinimumWidth(560);

    ok_ = addButton(QStringLiteral("cmd_okadd"), QStringLiteral("&Aceptar"));
    cancel_ = addButton(QStringLiteral("cmd_nok"), QStringLiteral("Cancelar"));
    connect(ok_, &QPushButton::clicked, this, &QuickAddDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &Frame::cancel);
    // A form of fixed contents: it keeps their size (no resize handle).
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    name_->setFocus();
}

// Gathers the entry afresh on each press, so after a refusal the user can correct the name and try
// again in the same dialog.
void QuickAddDialog::accept() {
    QuickAddEntry e;
    e.code = code_;
    e.name = name_->text();
    if (position_) e.position = position_->text();
    e.parents = parents_;
    // Starts false so that a failure inside the lambda, before the result is stored, leaves the
    // dialog open.
    bool saved = false;
    shell::reportFailures(session().msg(), [&] {
        // The session's messenger is passed as the LockWait too, so waiting for the table lock
        // goes through the same object as the notices.
        catalogs::SaveResult r = writeQuickAdd(catalog_, which_, e, session().msg());
        showNotice(*this, r.notice);
        saved = r.saved;
    });
    if (saved) finish(QString::number(code_));
}

}  // namespace dialogs
