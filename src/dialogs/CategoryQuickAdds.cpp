/*
 * Builds and runs two entry forms: one adds a category with its ledger accounts, the other an
 * asset type under a given category. Both constructors lay out the controls, connect the buttons
 * and propose the next code from the caller's table, which is held by reference and must outlive
 * the dialog. Accepting gathers the boxes into a plain record, passes it to the catalog rules and
 * finishes with the code as text only after a successful save. The category form has a second
 * stage: the picked accounts go to CN_CODIG once the category itself is saved.
 */
#include "CategoryQuickAdds.h"
#include "data/FieldLimits.h"
#include "shell/FieldBoxes.h"

#include "Dialogs.h"
#include "PickerRules.h"
#include "QuickAdd.h"

#include "shell/Procs.h"
#include "shell/Look.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace dialogs {

using data::Decimal;

namespace {

// Takes at most `digits` digits, with an optional leading minus when `sign` is set. The two arg()
// calls fill %1 and then %2, so 4 digits with a sign give the pattern -?\d{0,4}. The lower bound
// of 0 lets the user empty the box, so readers must cope with empty text.
QLineEdit* numberBox(QWidget* parent, const QString& name, int digits, bool sign = false) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAlignment(Qt::AlignRight);
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("%1\\d{0,%2}").arg(sign ? "-?" : "").arg(digits)), box));
    // Room for three characters more than the digits: 4 digits give 7 nines plus 12 pixels.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('9')) * (digits + 3) + 12);
    return box;
}

// Qt hands a parent's font down to children that set none of their own, so the caption's bold
// would reach the controls inside. The constructors undo that with normalFont.
QGroupBox* section(QWidget* parent, const QString& caption) {
    auto* g = new QGroupBox(caption, parent);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    return g;
}

// Children of a bold section box keep the normal font.
void normalFont(QWidget* w) {
    // Starting from the current font keeps its family and size; setting it on the widget with bold
    // off makes the weight the widget's own, which the section's bold then no longer overrides.
    QFont f = w->font();
    f.setBold(false);
    w->setFont(f);
}

}  // namespace

// ---------------------------------------------------------------------------

CategoryQuickAdd::CategoryQuickAdd(shell::Session& session, data::Table& rubro,
                                   data::Table& cnCodig, data::Table& cnPctas, QWidget* parent)
    : Frame(session, QStringLiteral("af_arubro"), shell::productModuleCaption(),
            QStringLiteral("ADICIONAR RUBRO CONTABLE"), false, parent),
      rubro_(rubro), cnCodig_(cnCodig), cnPctas_(cnPctas) {
    // `this->` is needed because the constructor parameter `session` hides the method of that
    // name. The default picker takes this dialog as its parent.
    accountPicker = [this](const QString& group) { return cn_bctac(this->session(), group, this); };

    // The category.
    auto* category = section(this, QStringLiteral("RUBRO CONTABLE"));
    auto* cform = new QFormLayout(category);
    // The digit limit comes from the table definition, so it follows the width of NO_RUBRO.
    code_ = numberBox(category, categoryadd::kCodeBox, data::integerDigits(rubro_.def().name, QStringLiteral("NO_RUBRO")));
    name_ = new QLineEdit(category);
    name_->setObjectName(categoryadd::kNameBox);
    shell::limitToField(name_, rubro_.def().name, QStringLiteral("NOM_RUBRO"));
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    life_ = numberBox(category, categoryadd::kLifeBox, data::integerDigits(rubro_.def().name, QStringLiteral("VIDAUTIL")), true);
    // numberBox serves here for the name, alignment and width. Its pattern has no place for a
    // decimal point while this box shows text such as 0.00, so the validator is taken off again.
    rate_ = numberBox(category, categoryadd::kRateBox, 3);
    rate_->setValidator(nullptr);
    displayOnly(rate_);
    auto* codeLabel = new QLabel(QStringLiteral("Código"), category);
    auto* nameLabel = new QLabel(QStringLiteral("Nombre rubro contable"), category);
    cform->addRow(codeLabel, code_);
    cform->addRow(nameLabel, name_);
    for (QWidget* w : {static_cast<QWidget*>(code_), static_cast<QWidget*>(name_),
                       static_cast<QWidget*>(codeLabel), static_cast<QWidget*>(nameLabel)})
        normalFont(w);
    body()->addWidget(category);

    auto* flags = section(this, QStringLiteral("Actualizacón y depreciacón "));
    auto* fl = new QHBoxLayout(flags);
    auto* lifeLabel = new QLabel(QStringLiteral("Vida util (años) :"), flags);
    auto* rateLabel = new QLabel(QStringLiteral("Coeficiente (%) :"), flags);
    revalue_ = new QCheckBox(QStringLiteral("Actualiza:"), flags);
    revalue_->setObjectName(categoryadd::kRevalue);
    revalue_->setLayoutDirection(Qt::RightToLeft);
    depreciate_ = new QCheckBox(QStringLiteral("Deprecia:"), flags);
    depreciate_->setObjectName(categoryadd::kDepreciate);
    depreciate_->setLayoutDirection(Qt::RightToLeft);
    fl->addWidget(lifeLabel);
    fl->addWidget(life_);
    fl->addSpacing(16);
    fl->addWidget(rateLabel);
    fl->addWidget(rate_);
    fl->addSpacing(16);
    fl->addWidget(revalue_);
    fl->addSpacing(16);
    fl->addWidget(depreciate_);
    fl->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(lifeLabel), static_cast<QWidget*>(rateLabel),
                       static_cast<QWidget*>(revalue_), static_cast<QWidget*>(depreciate_),
                       static_cast<QWidget*>(life_), static_cast<QWidget*>(rate_)})
        normalFont(w);
    body()->addWidget(flags);

    // The ledger accounts.
    auto* accounts = section(this, QStringLiteral("CUENTAS CONTABLES"));
    auto* grid = new QGridLayout(accounts);
    grid->setColumnStretch(3, 1);
    // The index ties the parts together: row i of ledgerRows() fills accountCodes_[i],
    // accountNames_[i] and searches_[i], and accept passes codes and permissions in the same
    // order. Changing the order in one place only would send accounts to the wrong CN_CODIG
    // fields.
    for (int i = 0; i < kLedgerRows; ++i) {
        const LedgerRow& row = ledgerRows()[i];
        auto* label = new QLabel(row.label, accounts);
        normalFont(label);
        auto* code = new QLineEdit(accounts);
        code->setObjectName(row.codeBox);
        // A code enters only through pickAccount, which has it checked first. A read-only box can
        // still take the focus.
        code->setReadOnly(true);
        code->setMaximumWidth(code->fontMetrics().horizontalAdvance(QLatin1Char('9')) * 12 + 12);
        auto* name = new QLineEdit(accounts);
        name->setObjectName(row.nameBox);
        displayOnly(name);
        name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18);
        auto* search = new QPushButton(QStringLiteral("..."), accounts);
        // Names count from 1: row 0 is cmd_busca1, row 6 is cmd_busca7.
        search->setObjectName(QStringLiteral("cmd_busca%1").arg(i + 1));
        // In a dialog, Enter can press an auto-default button; switching that off keeps Enter from
        // opening a picker.
        search->setAutoDefault(false);
        search->setToolTip(QStringLiteral("Buscar en el plan de cuentas"));
        search->setMaximumWidth(32);
        for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(name),
                           static_cast<QWidget*>(search)})
            normalFont(w);
        grid->addWidget(label, i, 0);
        grid->addWidget(code, i, 1);
        grid->addWidget(search, i, 2);
        grid->addWidget(name, i, 3);
        accountCodes_[i] = code;
        accountNames_[i] = name;
        searches_[i] = search;
        // `i` is captured by value because the loop variable is gone by the time of the click.
        connect(search, &QPushButton::clicked, this, [this, i] { pickAccount(i); });
    }
    body()->addWidget(accounts);

    ok_ = addButton(QStringLiteral("cmd_ok"), QStringLiteral("&Aceptar"));
    cancel_ = addButton(QStringLiteral("cmd_nok"), QStringLiteral("&Cancelar"));
    connect(ok_, &QPushButton::clicked, this, &CategoryQuickAdd::accept);
    connect(cancel_, &QPushButton::clicked, this, &Frame::cancel);
    // editingFinished comes with Enter or loss of focus, not with each key, so a half-typed life
    // is left alone.
    connect(life_, &QLineEdit::editingFinished, this, &CategoryQuickAdd::lifeLeft);
    // `clicked` is sent for the user's own action, not for setChecked. With `toggled`, the
    // setChecked(false) in depreciateChanged would call that method again.
    connect(depreciate_, &QCheckBox::clicked, this, &CategoryQuickAdd::depreciateChanged);

    // Opening: an empty entry with the next code proposed.
    life_->setText(QStringLiteral("0"));
    // setText does not send editingFinished, so lifeLeft has not run and the rate needs its own
    // starting text.
    rate_->setText(QStringLiteral("0.00"));
    // When the table cannot be read, the failure is shown and the code box stays empty.
    shell::reportFailures(session.msg(), [this] {
        code_->setText(QString::number(catalogs::nextCategoryCode(rubro_)));
    });
    // A form of fixed contents: it keeps their size (no resize handle).
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    code_->setFocus();
}

// toInt gives 0 for empty or unreadable text, so both count as no life.
int CategoryQuickAdd::life() const {
    return catalogs::normalLife(life_->text().trimmed().toInt());
}

// The box is rewritten only if its number differs from the life in use: -5 becomes 0. Empty text
// also reads as 0 and would pass that comparison, hence the separate isEmpty test. The rate is
// refreshed in either case.
void CategoryQuickAdd::lifeLeft() {
    const int years = life();
    if (life_->text().trimmed().toInt() != years || life_->text().trimmed().isEmpty())
        life_->setText(QString::number(years));
    rate_->setText(catalogs::rateForLife(years).toString(2));
}

// A life of 5 returns at once; a life of 0 brings the message and clears the tick. The life is
// read straight from the box, so the result does not depend on lifeLeft having run.
void CategoryQuickAdd::depreciateChanged() {
    if (life() > 0) return;
    session().msg().show(
        QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien"),
        catalogs::category::kTitle, shell::Icon::Information);
    depreciate_->setChecked(false);
}

// Runs the picker for the row's group, then has the answer checked against the chart before the
// row shows it. Cancelling leaves both boxes as they were, and so does a refused account; a
// missing one empties them. The focus returns to the row's code box in every case.
void CategoryQuickAdd::pickAccount(int row) {
    const LedgerRow& r = ledgerRows()[row];
    // Set here as well as in cn_bctac, so that the session holds the group even when accountPicker
    // has been replaced.
    session().cn_bctag = r.group;
    const QString code = accountPicker(r.group);
    if (code != kCancelled) {
        shell::reportFailures(session().msg(), [&] {
            const AccountPick pick = checkAccountPick(cnPctas_, r.group, code);
            switch (pick.kind) {
            case AccountPick::Accepted:
                accountCodes_[row]->setText(pick.code);
                accountNames_[row]->setText(pick.name);
                break;
            case AccountPick::Refused:
                session().msg().waitForKey(pick.text, 0);
                break;
            case AccountPick::Missing:
                session().msg().show(pick.notice);
                accountCodes_[row]->clear();
                accountNames_[row]->clear();
                break;
            }
        });
    }
    accountCodes_[row]->setFocus();
}

// Saves in two steps, category first and ledger accounts second. `saved` turns true only after
// both have run, so a refused category or a table failure in either step leaves the dialog open.
void CategoryQuickAdd::accept() {
    // Brings the life and rate boxes in line before they are read, whether or not the life box has
    // sent editingFinished.
    lifeLeft();
    catalogs::Category c;
    c.code = code_->text().trimmed().toLongLong();
    c.name = name_->text();
    c.life = life();
    // Computed anew from the life; reading the rate box would take the value as rounded to two
    // decimals.
    c.rate = catalogs::rateForLife(c.life);
    c.depreciate = depreciate_->isChecked();
    c.revalue = revalue_->isChecked();
    bool saved = false;
    shell::reportFailures(session().msg(), [&] {
        catalogs::SaveResult r = addCategory(rubro_, c, session().msg());
        showNotice(*this, r.notice);
        // Leaves only the lambda. No account has been touched yet.
        if (!r.saved) return;
        std::array<QString, kLedgerRows> codes;
        for (int i = 0; i < kLedgerRows; ++i) codes[i] = accountCodes_[i]->text();
        // Accounts picked over other accounts that CN_CODIG holds are
        // replaced only when the user says so.
        std::array<bool, kLedgerRows> replace{};
        // All permissions start as false and only the rows asked about take the answer: with rows
        // 1 and 4 and a yes, just replace[1] and replace[4] are true. A row that comes into
        // conflict after the question therefore stays false, and writeLedgerAccounts keeps the
        // stored account.
        if (const std::vector<int> rows = replacedLedgerRows(cnCodig_, codes); !rows.empty()) {
            const bool yes = session().msg().ask(replaceQuestion(cnCodig_, rows),
                                                 QStringLiteral("Cuentas contables"));
            for (int i : rows) replace[i] = yes;
        }
        writeLedgerAccounts(cnCodig_, cnPctas_, codes, replace, session().msg());
        saved = true;
    });
    if (saved) finish(QString::number(c.code));
}

// ---------------------------------------------------------------------------

AssetTypeQuickAdd::AssetTypeQuickAdd(shell::Session& session, data::Table& srubro,
                                     long long category, const QString& categoryName,
                                     data::Table* typeList, QWidget* parent)
    : Frame(session, QStringLiteral("af_asrubro"), shell::productModuleCaption(),
            QStringLiteral("ADICIONAR TIPO DE BIEN"), false, parent),
      srubro_(srubro), category_(category) {
    // The number is only shown, never typed, so the name is the one value the user enters.
    auto* type = section(this, QStringLiteral("TIPO DE BIEN"));
    auto* form = new QFormLayout(type);
    auto* code = new QLineEdit(type);
    code->setObjectName(QStringLiteral("txtno_NCAMPO"));
    displayOnly(code);
    code->setAlignment(Qt::AlignRight);
    code->setMaximumWidth(code->fontMetrics().horizontalAdvance(QLatin1Char('9')) * 12 + 12);
    name_ = new QLineEdit(type);
    name_->setObjectName(QStringLiteral("txtnom_CCAMPO"));
    shell::limitToField(name_, QStringLiteral("AF_SRUBRO"), QStringLiteral("NOM_SRUBRO"));
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    categoryBox_ = new QLineEdit(categoryName.trimmed(), type);
    categoryBox_->setObjectName(QStringLiteral("txtnom_CCAMPO1"));
    displayOnly(categoryBox_);
    // A hidden box that carries the category number under its object name; accept uses category_
    // instead.
    auto* categoryCode = new QLineEdit(QString::number(category), type);
    categoryCode->setObjectName(QStringLiteral("Txtno_rubro"));
    categoryCode->setVisible(false);
    auto* l1 = new QLabel(QStringLiteral("Código tipo de bien"), type);
    auto* l2 = new QLabel(QStringLiteral("Nombre tipo de bien"), type);
    auto* l3 = new QLabel(QStringLiteral("Nombre rubro contable"), type);
    form->addRow(l1, code);
    form->addRow(l2, name_);
    form->addRow(l3, categoryBox_);
    for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(name_),
                       static_cast<QWidget*>(categoryBox_), static_cast<QWidget*>(l1),
                       static_cast<QWidget*>(l2), static_cast<QWidget*>(l3)})
        normalFont(w);
    body()->addWidget(type);
    body()->addStretch(1);

    ok_ = addButton(QStringLiteral("cmd_ok"), QStringLiteral("&Aceptar"));
    cancel_ = addButton(QStringLiteral("cmd_nok"), QStringLiteral("&Cancelar"));
    connect(ok_, &QPushButton::clicked, this, &AssetTypeQuickAdd::accept);
    connect(cancel_, &QPushButton::clicked, this, &Frame::cancel);

    // The list is refilled before the number is computed, so a failure in the refill also skips
    // the number and code_ keeps its initial 0.
    shell::reportFailures(session.msg(), [&] {
        if (typeList) refillTypeList(*typeList, srubro_, category_);
        code_ = catalogs::nextTypeNumber(srubro_, category_);
    });
    code->setText(QString::number(code_));
    // A form of fixed contents: it keeps their size (no resize handle).
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    name_->setFocus();
}

// Stores the type under the number proposed at opening; it is not computed again here. The dialog
// closes only if the rules report the record as saved.
void AssetTypeQuickAdd::accept() {
    catalogs::AssetType t;
    t.category = category_;
    t.categoryShown = category_ != 0;
    t.categoryName = categoryBox_->text();
    t.number = code_;
    t.name = name_->text();
    bool saved = false;
    shell::reportFailures(session().msg(), [&] {
        catalogs::SaveResult r = catalogs::saveAssetType(srubro_, t, true, session().msg());
        // This form has no combo box, so a notice that asks for the focus there has the request
        // cleared before it is shown.
        if (r.notice.focus == catalogs::assetType::kCombo) r.notice.focus.clear();
        showNotice(*this, r.notice);
        saved = r.saved;
    });
    if (saved) finish(QString::number(code_));
}

}  // namespace dialogs
