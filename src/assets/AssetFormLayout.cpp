// The asset form's controls: built once, named as the screens and their
// refusals know them, and wired to the frame's operations.
#include "AssetForm.h"
#include "FormHelpers.h"

#include "rates/RateDialogs.h"
#include "shell/Desktop.h"
#include "shell/Look.h"
#include "shell/FieldBoxes.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

namespace assets {

using namespace form;

// --- building ------------------------------------------------------------------

namespace {
// Shared by addFooterButton and the three buttons that build adds itself, so the whole footer
// keeps one minimum width.
constexpr int kFooterButtonWidth = 90;
}  // namespace

// Makes one footer button and appends it, so the order of the calls is the order from left to
// right. The button belongs to the form, not to the layout. No click is connected here; the caller
// does that with the pointer returned.
QPushButton* AssetForm::addFooterButton(QHBoxLayout* footer, const QString& name, const QString& caption,
                                        const QString& tip) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    b->setMinimumWidth(kFooterButtonWidth);
    footer->addWidget(b);
    return b;
}

// Creates the controls, arranges them and connects their signals. Call it once per form: a widget
// holds one top layout, and a second run would also replace every member pointer with a new
// control. Handlers use these pointers without testing them, so build has to run before any of
// them.
void AssetForm::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    outer->setSpacing(4);

    title_ = new QLabel(this);
    title_->setObjectName("LBL_TIT_FORM");
    title_->setMinimumHeight(34);
    title_->setIndent(12);
    title_->setStyleSheet(shell::headerBandStyle(ctx_.session.af_backcolor_, 12));
    outer->addWidget(title_);

    // Boxes and buttons made by these helpers start as children of the form. Adding them to a
    // group's layout moves them under that group. Those never put in a layout stay direct children
    // of the form, which is why such boxes are hidden explicitly.
    auto button = [this](const QString& name, const QString& caption, const QString& tip = {}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        if (!tip.isEmpty()) b->setToolTip(tip);
        return b;
    };
    auto line = [this](const QString& name, int maxLength = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        // A length of 0 means no limit was asked for, and the box keeps Qt's default maximum.
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    // A box that writes a field of the register: as wide as the field.
    auto fieldLine = [&line](const QString& name, const char* field) {
        QLineEdit* e = line(name);
        shell::limitToField(e, QStringLiteral("AF_ITEMS"), QString::fromLatin1(field));
        return e;
    };

    // Navigation and the go-to panel.
    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(10, 0, 10, 0);
    bof_ = button("cmd_bof", QStringLiteral("|<"), QStringLiteral("Principio "));
    skipBack_ = button("cmd_skip_", QStringLiteral("<"), QStringLiteral("Anterior"));
    go_ = button("cmd_go", QStringLiteral("Ir a..."), QStringLiteral("Busca"));
    skip_ = button("cmd_skip", QStringLiteral(">"), QStringLiteral("Siguiente"));
    eof_ = button("cmd_eof", QStringLiteral(">|"), QStringLiteral("Final"));
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) {
        // The go-to button carries words instead of an arrow, so it gets 64 pixels and the arrows
        // 40.
        b->setMinimumWidth(b == go_ ? 64 : 40);
        nav->addWidget(b);
    }
    goPanel_ = new QFrame(this);
    goPanel_->setObjectName("Shp_go");
    goPanel_->setFrameShape(QFrame::StyledPanel);
    auto* gp = new QHBoxLayout(goPanel_);
    gp->setContentsMargins(6, 2, 6, 2);
    auto* goLabel = new QLabel(QStringLiteral("Buscar Código :"), goPanel_);
    goLabel->setObjectName("lbl_go");
    goCode_ = new QLineEdit(goPanel_);
    goCode_->setObjectName("TxtCno_codigob");
    shell::limitToField(goCode_, QStringLiteral("AF_ITEMS"), QStringLiteral("CNO_CODIGO"));
    auto* goOk = new QPushButton(QStringLiteral("&Aceptar"), goPanel_);
    goOk->setObjectName("Cmd_Acept_go");
    auto* goCancel = new QPushButton(QStringLiteral("&Cancelar"), goPanel_);
    goCancel->setObjectName("Cmd_Cancel_go");
    gp->addWidget(goLabel);
    gp->addWidget(goCode_);
    gp->addWidget(goOk);
    gp->addWidget(goCancel);
    // The row keeps the panel's height while it is hidden: opening and
    // closing it does not move the form.
    QSizePolicy keepRow = goPanel_->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    // sizePolicy() returns a copy, so the changed policy takes effect only once it is set back on
    // the panel.
    goPanel_->setSizePolicy(keepRow);
    nav->addSpacing(12);
    nav->addWidget(goPanel_);
    nav->addStretch(1);
    outer->addLayout(nav);
    connect(bof_, &QPushButton::clicked, this, &AssetForm::first);
    connect(eof_, &QPushButton::clicked, this, &AssetForm::last);
    connect(skip_, &QPushButton::clicked, this, &AssetForm::next);
    connect(skipBack_, &QPushButton::clicked, this, &AssetForm::previous);
    connect(go_, &QPushButton::clicked, this, &AssetForm::openGoTo);
    connect(goOk, &QPushButton::clicked, this, &AssetForm::acceptGoTo);
    // A click on Aceptar would first leave the code box, which already searches.
    goOk->setFocusPolicy(Qt::NoFocus);
    // Enter in the code box does the same as Aceptar. The test for a hidden panel keeps a late
    // Enter from searching again after the panel has closed.
    connect(goCode_, &QLineEdit::returnPressed, this, [this] {
        if (!goPanel_->isHidden()) acceptGoTo();
    });
    connect(goCancel, &QPushButton::clicked, this, &AssetForm::cancelGoTo);

    auto* body = new QGridLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setHorizontalSpacing(10);
    outer->addLayout(body, 1);

    auto group = [this](const QString& title) {
        auto* g = new QGroupBox(title, this);
        g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; color: #1f3f73; }"));
        return g;
    };
    // Gives each label the group it belongs to as its parent at once, unlike the helpers above,
    // which start from the form.
    auto label = [](const QString& text, QWidget* parent) { return new QLabel(text, parent); };

    // DATOS GENERALES
    auto* general = group(QStringLiteral("DATOS GENERALES"));
    auto* g = new QGridLayout(general);
    unitBox_ = new QComboBox(general);
    unitBox_->setObjectName("cmbunidad");
    unitBox_->setMinimumWidth(220);
    shell::explainWhileDisabled(unitBox_, QStringLiteral("La unidad queda fija mientras la pantalla está abierta; "
                                                         "para otra unidad, salga y vuelva a entrar"));
    code_ = fieldLine("TxtCno_codigo", "CNO_CODIGO");
    prefix_ = line("TxtPrefijo_CD");
    // The prefix is kept as data and gets no place in the grid. fillCategory writes it from the
    // category, so the box must exist even though it is not shown.
    prefix_->hide();
    receipt_ = line("txtno_rece");
    kind_ = new QComboBox(general);
    kind_->setObjectName("cmbtipo_alta");
    // The order matters: handlers take the position plus 1 as the type, so the first entry is 1,
    // new goods, and the second is 2, revalued or used. An entry inserted before them would change
    // what leaveKind locks.
    kind_->addItems({QStringLiteral("1-Bienes Nuevos "), QStringLiteral("2-Revalorizado ó Bienes Usados ")});
    date_ = rates::newDateBox(QDate::currentDate(), general);
    date_->setObjectName("txtfe_rece");
    dateButton_ = button("Cmd_fecha", QStringLiteral("..."), QStringLiteral("Busca Fecha"));
    ufvBox_ = line("txtUFV");
    ufvButton_ = button("Cmd_ufv", QStringLiteral("..."), QStringLiteral("Busca UFV"));
    rateBox_ = line("txttasa");
    rateButton_ = button("Cmd_tc", QStringLiteral("..."), QStringLiteral("Busca Tipo de Cambio"));
    for (QPushButton* b : {dateButton_, ufvButton_, rateButton_}) b->setFixedWidth(30);
    currency_ = new QComboBox(general);
    currency_->setObjectName("cmbmoneda");
    // Position plus 1 is the currency number here too: bolivianos 1, dollars 2. chooseCurrency and
    // setCurrencyLabels rely on this order.
    currency_->addItems({QStringLiteral("Bs."), QStringLiteral("$us")});
    currency_->setToolTip(QStringLiteral("Tipo de moneda Bs, $us "));
    value_ = line("txtval_bs");
    value_->setToolTip(QStringLiteral("Valor del activo"));
    depreciation_ = line("txtda_bs");
    depreciation_->setToolTip(QStringLiteral("Depreciacion Acumulada"));
    residual_ = line("txtVal_da_bs");
    residual_->setToolTip(QStringLiteral("Valor Residual"));
    // Allows an optional minus, up to 11 digits or commas, and up to two decimals. Commas use up
    // places: 999,999,999.99 just fits, with 11 characters before the point, while 1,000,000,000
    // needs 13 and cannot be typed. The minus is accepted while typing; leaveAmount is where a
    // negative amount is refused with a message.
    auto* amountCheck = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,11}(\\.[0-9]{0,2})?")), this);
    for (QLineEdit* e : {value_, depreciation_, residual_}) {
        // One validator serves the three boxes. setValidator does not take ownership, so the form
        // is its parent and deletes it.
        e->setValidator(amountCheck);
        e->setAlignment(Qt::AlignRight);
    }
    for (QLineEdit* e : {ufvBox_, rateBox_, receipt_}) e->setAlignment(Qt::AlignRight);
    lblVi_ = label(QStringLiteral("Valor Inicial "), general);
    lblVi_->setObjectName("lbl_vi");
    lblDa_ = label(QStringLiteral("Dep. Acumulada "), general);
    lblDa_->setObjectName("lbl_da");
    lblVr_ = label(QStringLiteral("Valor Residual "), general);
    lblVr_->setObjectName("lbl_vr");
    // Counts the grid rows. The increment stands on the last control of each row, so a control
    // added to a row must go before that one or the increment must move to it.
    int r = 0;
    g->addWidget(label(QStringLiteral("Unidad "), general), r, 0);
    g->addWidget(unitBox_, r++, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Codigo"), general), r, 0);
    g->addWidget(code_, r++, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Número de alta "), general), r, 0);
    g->addWidget(receipt_, r++, 1);
    g->addWidget(label(QStringLiteral("Tipo de alta "), general), r, 0);
    g->addWidget(kind_, r++, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Fecha de alta "), general), r, 0);
    g->addWidget(date_, r, 1);
    g->addWidget(dateButton_, r, 2);
    g->addWidget(label(QStringLiteral("(dd/mm/aaaa)"), general), r++, 3);
    g->addWidget(label(QStringLiteral("Indice UFV "), general), r, 0);
    g->addWidget(ufvBox_, r, 1);
    g->addWidget(ufvButton_, r++, 2);
    g->addWidget(label(QStringLiteral("Tipo de cambio "), general), r, 0);
    g->addWidget(rateBox_, r, 1);
    g->addWidget(rateButton_, r++, 2);
    g->addWidget(label(QStringLiteral("Moneda "), general), r, 0);
    g->addWidget(currency_, r++, 1);
    g->addWidget(lblVi_, r, 0);
    g->addWidget(value_, r++, 1);
    g->addWidget(lblDa_, r, 0);
    g->addWidget(depreciation_, r++, 1);
    g->addWidget(lblVr_, r, 0);
    g->addWidget(residual_, r++, 1);
    g->setColumnStretch(3, 1);
    // r is now 11, one past the last of the rows 0 to 10. The empty row takes the spare height and
    // keeps the fields together at the top.
    g->setRowStretch(r, 1);

    // Catalog rows: a hidden number box, the name, the picker and the quick-add.
    auto catalogRow = [&](QGridLayout* grid, int row, QWidget* parent, Catalog c, const QString& caption,
                          const QString& numberName, const QString& nameName, const QString& pickName,
                          const QString& pickTip, const QString& addName) {
        // The boxes are stored in the form's set for this catalog, which pick, quickAdd and lookUp
        // later reach by the same key. A catalog without a row built here would leave those
        // handlers with no boxes to fill.
        CatalogBoxes& b = boxes(c);
        b.number = line(numberName);
        // The number stays out of sight but is what the handlers go by: lookUp reads the city and
        // the building from here, and 0 stands for none chosen.
        b.number->hide();
        b.name = line(nameName);
        b.name->setMinimumWidth(190);
        b.pick = button(pickName, QStringLiteral("..."), pickTip);
        b.add = button(addName, QStringLiteral("+"));
        b.pick->setFixedWidth(30);
        b.add->setFixedWidth(30);
        grid->addWidget(label(caption, parent), row, 0);
        grid->addWidget(b.name, row, 1);
        grid->addWidget(b.pick, row, 2);
        grid->addWidget(b.add, row, 3);
        // The catalog is captured by value, because the click comes long after this helper's
        // arguments are gone.
        connect(b.pick, &QPushButton::clicked, this, [this, c] { pick(c); });
        connect(b.add, &QPushButton::clicked, this, [this, c] { quickAdd(c); });
    };

    // CLASIFICACION
    auto* classif = group(QStringLiteral("CLASIFICACION"));
    auto* cg = new QGridLayout(classif);
    catalogRow(cg, 0, classif, Catalog::Rubro, QStringLiteral("Grupo de activo"), "Txtno_rubro", "Txtnom_rubro",
               "Cmd_Brubro", QStringLiteral("Busca Rubro Contable"), "Cmd_Arubro");
    catalogRow(cg, 1, classif, Catalog::Srubro, QStringLiteral("Tipo de activo"), "TxtNo_srubro", "TxtNom_srubro",
               "Cmd_Bsrubro", QStringLiteral("Busca Tipo de Bien"), "Cmd_Asrubro");
    // Two characters are enough for the SI or NO that fillCategory writes in these two boxes.
    actualizar_ = line("txtactualizar", 2);
    depreciar_ = line("txtdepreciar", 2);
    coef_ = line("txtcoef_dep");
    life_ = fieldLine("txtvidutilm", "VIDUTILM");
    remaining_ = fieldLine("txtvidrestm_h", "VIDRESTM_H");
    for (QLineEdit* e : {actualizar_, depreciar_, coef_, life_, remaining_}) e->setFixedWidth(e == coef_ ? 64 : 44);
    // Accepts up to three digits, so 999 months at most, and an empty box is allowed while typing.
    // A validator does not stop text set by code: a category life of 84 would give 1008 months, so
    // fillCategory has its own check before it writes here.
    life_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    remaining_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    auto* flags = new QHBoxLayout;
    flags->addSpacing(16);
    flags->addWidget(label(QStringLiteral("Actualiza :"), classif));
    flags->addWidget(actualizar_);
    flags->addWidget(label(QStringLiteral("Deprecia :"), classif));
    flags->addWidget(depreciar_);
    flags->addWidget(label(QStringLiteral("Coeficiente :"), classif));
    flags->addWidget(coef_);
    flags->addWidget(label(QStringLiteral("%"), classif));
    flags->addStretch(1);
    // Headings and inner rows span the 4 columns that catalogRow uses, so they do not widen the
    // caption column.
    cg->addWidget(label(QStringLiteral("Actualización y Depreciación "), classif), 2, 0, 1, 4);
    cg->addLayout(flags, 3, 0, 1, 4);
    auto* lives = new QHBoxLayout;
    lives->addSpacing(16);
    lives->addWidget(label(QStringLiteral("Vida util (mes) :"), classif));
    lives->addWidget(life_);
    lives->addWidget(label(QStringLiteral("Vida util restante (mes) :"), classif));
    lives->addWidget(remaining_);
    lives->addStretch(1);
    cg->addWidget(label(QStringLiteral("Vida util meses"), classif), 4, 0, 1, 4);
    cg->addLayout(lives, 5, 0, 1, 4);
    // The condition is held in this text box. The list beside it is a source of values that
    // chooseCondition copies in, while leaveKind writes the text directly.
    estado_box_ = fieldLine("TxtEstado", "ESTADO");
    estadoList_ = new QComboBox(classif);
    estadoList_->setObjectName("Cmb_estado");
    auto* cond = new QHBoxLayout;
    cond->addWidget(estado_box_);
    cond->addWidget(estadoList_);
    cg->addWidget(label(QStringLiteral("Estado del bien:"), classif), 6, 0);
    cg->addLayout(cond, 6, 1, 1, 3);
    placa_ = fieldLine("TxtCNo_placa", "CNO_PLACA");
    cg->addWidget(label(QStringLiteral("Otro dato (Placa) :"), classif), 7, 0);
    cg->addWidget(placa_, 7, 1);
    cg->setColumnStretch(1, 1);
    // Rows 0 to 7 are in use, so the spare height goes to the empty row 8. A row added below the
    // plate number has to move this too.
    cg->setRowStretch(8, 1);

    // UBICACION
    auto* place = group(QStringLiteral("UBICACION"));
    auto* pg = new QGridLayout(place);
    catalogRow(pg, 0, place, Catalog::Nucleo, QStringLiteral("Ciudad "), "Txtno_nucleo", "Txtnom_nucleo",
               "Cmd_BNucleo", QStringLiteral("Busca Ciudad"), "Cmd_ANucleo");
    catalogRow(pg, 1, place, Catalog::Ugral, QStringLiteral("Edificio"), "Txtno_ugral", "Txtnom_ugral",
               "Cmd_BUgral", QStringLiteral("Busca Edificio"), "Cmd_AUgral");
    catalogRow(pg, 2, place, Catalog::Ubica, QStringLiteral("Oficina"), "TxtNo_ubica", "TxtNom_ubica",
               "Cmd_Bubica", QStringLiteral("Busca oficina"), "Cmd_Aubica");
    catalogRow(pg, 3, place, Catalog::Divi, QStringLiteral("Division (Departamento)"), "TxtNo_Divi", "TxtNom_Divi",
               "Cmd_BDivi", QStringLiteral("Busca Division (o Departamento)"), "Cmd_ADivi");
    catalogRow(pg, 4, place, Catalog::Finan, QStringLiteral("Proyecto (Financiador)"), "TxtNo_Finan",
               "TxtNom_Finan", "Cmd_BFinan", QStringLiteral("Busca proyecto"), "Cmd_AFinan");
    pg->setColumnStretch(1, 1);
    pg->setRowStretch(5, 1);

    // RESPONSABLE
    auto* people = group(QStringLiteral("RESPONSABLE"));
    auto* rg = new QGridLayout(people);
    catalogRow(rg, 0, people, Catalog::Respo, QStringLiteral("Responsable del activo"), "TxtNo_respo",
               "TxtNom_respo", "Cmd_Brespo", QStringLiteral("Busca Responsable"), "Cmd_Arespo");
    // catalogRow does not create the position box, so the two people get theirs here. lookUp fills
    // it whenever the pointer is set.
    boxes(Catalog::Respo).cargo = line("Txtcargo");
    rg->addWidget(boxes(Catalog::Respo).cargo, 1, 1);
    // Starts at row 2 because row 1 holds the position of the person above.
    catalogRow(rg, 2, people, Catalog::RespoA, QStringLiteral("Autorizado por "), "TxtNo_respoA", "TxtNom_respoA",
               "Cmd_BrespoA", QStringLiteral("Busca Autorizado por"), "Cmd_ArespoA");
    boxes(Catalog::RespoA).cargo = line("TxtcargoA");
    rg->addWidget(boxes(Catalog::RespoA).cargo, 3, 1);
    rg->setColumnStretch(1, 1);

    // DESCRIPCIÓN A.F.
    auto* desc = group(QStringLiteral("DESCRIPCIÓN A.F."));
    auto* dv = new QVBoxLayout(desc);
    descrip_ = new QPlainTextEdit(desc);
    descrip_->setObjectName("txtDescrip");
    descrip_->setToolTip(QStringLiteral("Descripcion del Activo Fijo"));
    // Tab leaves the description instead of entering a tab character, which is what the hint under
    // the box tells the user.
    descrip_->setTabChangesFocus(true);
    descrip_->setMaximumHeight(70);
    dv->addWidget(descrip_);
    dv->addWidget(label(QStringLiteral("(Presione la tecla \"TAB\" para finalizar la DESCRIPCION)"), desc));
    connect(descrip_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = descrip_->toPlainText();
        // QPlainTextEdit has no length limit of its own, so the text is cut after each change: of
        // 260 characters pasted, the first 250 stay. setPlainText raises textChanged again, but
        // the text then has exactly 250 and the second pass does nothing. It also sends the cursor
        // to the start, hence the move to the end.
        if (t.size() > 250) {
            descrip_->setPlainText(t.left(250));
            descrip_->moveCursor(QTextCursor::End);
        }
    });

    // Picture and barcode.
    auto* media = new QGroupBox(this);
    auto* mv = new QVBoxLayout(media);
    pictureButton_ = button("Cmd_Bimagen", QStringLiteral("Agregar Imagen"));
    picture_ = new QLabel(media);
    picture_->setObjectName("imgMuestra0");
    // A fixed size keeps the form from shifting when pictures of other sizes are shown. The
    // barcode below has the same width, so the two line up.
    picture_->setFixedSize(220, 165);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::Box);
    zoomButton_ = button("CMD_Zoom", QStringLiteral("Zoom"));
    rutaBox_ = line("txtruta_image", 50);
    shell::keepTypedCase(rutaBox_);   // a folder path
    barcodeImage_ = new QLabel(media);
    barcodeImage_->setObjectName("imgMuestraCB");
    barcodeImage_->setFixedSize(220, 80);
    barcodeImage_->setAlignment(Qt::AlignCenter);
    labelButton_ = button("CMD_CodBarra", QStringLiteral("Cod Barra"));
    auto* pr = new QHBoxLayout;
    pr->addWidget(pictureButton_);
    pr->addWidget(zoomButton_);
    mv->addLayout(pr);
    mv->addWidget(picture_, 0, Qt::AlignHCenter);
    mv->addWidget(rutaBox_);
    mv->addSpacing(8);
    mv->addWidget(barcodeImage_, 0, Qt::AlignHCenter);
    mv->addWidget(labelButton_);
    mv->addStretch(1);

    quantity_ = line("txtcantidad");
    correA_ = line("txtcorreA");
    correB_ = line("txtcorreB");
    // These three boxes are in no layout. Without hide() they would appear with the form, on top
    // of other controls in its corner.
    for (QLineEdit* e : {quantity_, correA_, correB_}) e->hide();

    body->addWidget(general, 0, 0);
    body->addWidget(classif, 1, 0);
    body->addWidget(place, 0, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(people);
    right->addWidget(desc);
    body->addLayout(right, 1, 1);
    // The picture column spans both rows. It has no stretch, so extra width is shared equally by
    // the first two columns and the fixed-size images get none.
    body->addWidget(media, 0, 2, 2, 1);
    body->setColumnStretch(0, 3);
    body->setColumnStretch(1, 3);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 4, 10, 0);
    // Placed first, the stretch pushes the buttons that follow to the right edge.
    footer->addStretch(1);
    // Called between the stretch and the three buttons below, so whatever it adds to the footer
    // stands to the left of them.
    addCommandButtons(footer);
    actaButton_ = button("cmd_acta", QStringLiteral("Ac&Ta"));
    docAltaButton_ = button("cmd_docalta", QStringLiteral("&Doc.Alta"));
    exitButton_ = button("Cmd_exit", QStringLiteral("&Salir"), QStringLiteral("Salir del Formulario"));
    for (QPushButton* b : {actaButton_, docAltaButton_, exitButton_}) {
        b->setMinimumWidth(kFooterButtonWidth);
        footer->addWidget(b);
    }
    outer->addLayout(footer);
    connect(actaButton_, &QPushButton::clicked, this, &AssetForm::printActa);
    connect(docAltaButton_, &QPushButton::clicked, this, &AssetForm::printDocAlta);
    connect(exitButton_, &QPushButton::clicked, this, &AssetForm::exit);
    // Esc presses "Salir" whichever control holds the focus.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("esc"));
    // The shortcut answers while the form's window is active, so a text box or list holding the
    // focus does not have to pass the key on.
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        // The shortcut is not tied to the button, so disabling "Salir" would not stop it. This
        // test makes Esc follow the button's state.
        if (exitButton_->isEnabled()) exit();
    });
    connect(labelButton_, &QPushButton::clicked, this, &AssetForm::printLabel);
    connect(pictureButton_, &QPushButton::clicked, this, &AssetForm::choosePicture);
    connect(zoomButton_, &QPushButton::clicked, this, &AssetForm::zoom);
    connect(dateButton_, &QPushButton::clicked, this, &AssetForm::pickDate);
    // Both rate buttons share oneDate; the flag selects the table, the rate and the box it works
    // on.
    connect(ufvButton_, &QPushButton::clicked, this, [this] { oneDate(true); });
    connect(rateButton_, &QPushButton::clicked, this, [this] { oneDate(false); });
    // activated is raised by the user's choice and not by setCurrentIndex. Code can therefore put
    // a list back, as chooseCurrency does after a refusal, without running the handler again.
    connect(unitBox_, &QComboBox::activated, this, &AssetForm::chooseUnit);
    connect(estadoList_, &QComboBox::activated, this, &AssetForm::chooseCondition);
    connect(currency_, &QComboBox::activated, this, [this] {
        // In mode 2 the amounts are converted as soon as a currency is chosen. In the other modes
        // the choice is judged by leaveCurrency.
        if (mode_ == 2) chooseCurrency();
    });

    // The form sees the events of these controls through its event filter. A new box that needs a
    // check when it is left has to be added here, since events of controls not on the list do not
    // reach the filter by this loop. The residual and the two rate boxes are not on it.
    for (QWidget* w : std::initializer_list<QWidget*>{unitBox_, code_, kind_, date_, currency_, value_, depreciation_,
                                                      life_, remaining_, descrip_, goCode_})
        w->installEventFilter(this);
}

}  // namespace assets
