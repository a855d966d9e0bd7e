#include "AssetForm.h"
#include "shell/Desktop.h"
#include "shell/FieldBoxes.h"

#include <optional>

#include "Documents.h"
#include "ModifyRules.h"
#include "rates/RateDialogs.h"
#include "data/Rates.h"
#include "shell/Look.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace assets {

using data::Decimal;
using data::Record;
using data::Table;
using shell::Icon;
using shell::Notice;
using shell::Session;

namespace {

const QString kFormTitle = QStringLiteral("Registro y Edición de Activos Fijos");
const QString kAddTitle = QStringLiteral("Alta de activos fijos");

QString dmy(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QString money(const Decimal& d) {
    // 999,999,999.99
    const QString plain = data::round2(d).toString(2);
    const bool neg = plain.startsWith(u'-');
    QString digits = neg ? plain.mid(1) : plain;
    const int point = digits.indexOf(u'.');
    QString whole = digits.left(point);
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (neg ? QStringLiteral("-") : QString()) + whole + digits.mid(point);
}

Decimal numberOf(const QLineEdit* box) { return Decimal::fromString(box->text()); }
long long integerOf(const QLineEdit* box) { return Decimal::fromString(box->text()).toLongLong(); }

struct Shape {
    QString table, code, name;
};

}  // namespace

AssetForm::AssetForm(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent ? parent : ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Values shown in disabled boxes stay readable.
    setStyleSheet(QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled "
                                 "{ color: #1a1a1a; background: #eef2f7; }"));
    setWindowTitle(shell::productModuleCaption());
    dialogs_ = std::make_unique<QtFormDialogs>(ctx_.session);
    const QString cur = QDir::currentPath();
    if (cur.size() >= 2 && cur.at(1) == u':') drive_ = cur.left(2);
}

AssetForm::~AssetForm() {
}

// --- building ------------------------------------------------------------------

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

    auto button = [this](const QString& name, const QString& caption, const QString& tip = {}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        if (!tip.isEmpty()) b->setToolTip(tip);
        return b;
    };
    auto line = [this](const QString& name, int maxLength = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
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
    auto label = [](const QString& text, QWidget* parent) { return new QLabel(text, parent); };

    // DATOS GENERALES
    auto* general = group(QStringLiteral("DATOS GENERALES"));
    auto* g = new QGridLayout(general);
    unitBox_ = new QComboBox(general);
    unitBox_->setObjectName("cmbunidad");
    unitBox_->setMinimumWidth(220);
    code_ = fieldLine("TxtCno_codigo", "CNO_CODIGO");
    prefix_ = line("TxtPrefijo_CD");
    prefix_->hide();
    receipt_ = line("txtno_rece");
    kind_ = new QComboBox(general);
    kind_->setObjectName("cmbtipo_alta");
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
    currency_->addItems({QStringLiteral("Bs."), QStringLiteral("$us")});
    currency_->setToolTip(QStringLiteral("Tipo de moneda Bs, $us "));
    value_ = line("txtval_bs");
    value_->setToolTip(QStringLiteral("Valor del activo"));
    depreciation_ = line("txtda_bs");
    depreciation_->setToolTip(QStringLiteral("Depreciacion Acumulada"));
    residual_ = line("txtVal_da_bs");
    residual_->setToolTip(QStringLiteral("Valor Residual"));
    auto* amountCheck = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]{0,11}(\\.[0-9]{0,2})?")), this);
    for (QLineEdit* e : {value_, depreciation_, residual_}) {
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
    g->setRowStretch(r, 1);

    // Catalog rows: a hidden number box, the name, the picker and the quick-add.
    auto catalogRow = [&](QGridLayout* grid, int row, QWidget* parent, Catalog c, const QString& caption,
                          const QString& numberName, const QString& nameName, const QString& pickName,
                          const QString& pickTip, const QString& addName) {
        CatalogBoxes& b = boxes(c);
        b.number = line(numberName);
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
    actualizar_ = line("txtactualizar", 2);
    depreciar_ = line("txtdepreciar", 2);
    coef_ = line("txtcoef_dep");
    life_ = fieldLine("txtvidutilm", "VIDUTILM");
    remaining_ = fieldLine("txtvidrestm_h", "VIDRESTM_H");
    for (QLineEdit* e : {actualizar_, depreciar_, coef_, life_, remaining_}) e->setFixedWidth(e == coef_ ? 64 : 44);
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
    boxes(Catalog::Respo).cargo = line("Txtcargo");
    rg->addWidget(boxes(Catalog::Respo).cargo, 1, 1);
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
    descrip_->setTabChangesFocus(true);
    descrip_->setMaximumHeight(70);
    dv->addWidget(descrip_);
    dv->addWidget(label(QStringLiteral("(Presione la tecla \"TAB\" para finalizar la DESCRIPCION)"), desc));
    connect(descrip_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = descrip_->toPlainText();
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
    for (QLineEdit* e : {quantity_, correA_, correB_}) e->hide();

    body->addWidget(general, 0, 0);
    body->addWidget(classif, 1, 0);
    body->addWidget(place, 0, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(people);
    right->addWidget(desc);
    body->addLayout(right, 1, 1);
    body->addWidget(media, 0, 2, 2, 1);
    body->setColumnStretch(0, 3);
    body->setColumnStretch(1, 3);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 4, 10, 0);
    footer->addStretch(1);
    addCommandButtons(footer);
    actaButton_ = button("cmd_acta", QStringLiteral("Ac&Ta"));
    docAltaButton_ = button("cmd_docalta", QStringLiteral("&Doc.Alta"));
    exitButton_ = button("Cmd_exit", QStringLiteral("&Salir"), QStringLiteral("Salir del Formulario"));
    for (QPushButton* b : {actaButton_, docAltaButton_, exitButton_}) {
        b->setMinimumWidth(90);
        footer->addWidget(b);
    }
    outer->addLayout(footer);
    connect(actaButton_, &QPushButton::clicked, this, &AssetForm::printActa);
    connect(docAltaButton_, &QPushButton::clicked, this, &AssetForm::printDocAlta);
    connect(exitButton_, &QPushButton::clicked, this, &AssetForm::exit);
    // Esc presses "Salir" whichever control holds the focus.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("esc"));
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        if (exitButton_->isEnabled()) exit();
    });
    connect(labelButton_, &QPushButton::clicked, this, &AssetForm::printLabel);
    connect(pictureButton_, &QPushButton::clicked, this, &AssetForm::choosePicture);
    connect(zoomButton_, &QPushButton::clicked, this, &AssetForm::zoom);
    connect(dateButton_, &QPushButton::clicked, this, &AssetForm::pickDate);
    connect(ufvButton_, &QPushButton::clicked, this, [this] { oneDate(true); });
    connect(rateButton_, &QPushButton::clicked, this, [this] { oneDate(false); });
    connect(unitBox_, &QComboBox::activated, this, &AssetForm::chooseUnit);
    connect(estadoList_, &QComboBox::activated, this, &AssetForm::chooseCondition);
    connect(currency_, &QComboBox::activated, this, [this] {
        if (mode_ == 2) chooseCurrency();
    });

    for (QWidget* w : std::initializer_list<QWidget*>{unitBox_, code_, kind_, date_, currency_, value_, depreciation_,
                                                      life_, remaining_, descrip_})
        w->installEventFilter(this);
}

// --- tables ------------------------------------------------------------------

bool AssetForm::openTables() {
    const QString& f = ctx_.session.folder;
    try {
        cnCodig_ = Table::open(f, QStringLiteral("CN_CODIG"));
        if (Table::exists(f, QStringLiteral("CN_PCTAS"))) cnPctas_ = Table::open(f, QStringLiteral("CN_PCTAS"));
        items_ = Table::open(f, kItems);
        itemm_ = Table::open(f, QStringLiteral("AF_ITEMM"));
        recep_ = Table::open(f, kRecep);
        altas_ = Table::open(f, kAltas);
        bajas_ = Table::open(f, kBajas);
        distr_ = Table::open(f, QStringLiteral("AF_DISTR"));
        rubro_ = Table::open(f, QStringLiteral("AF_RUBRO"));
        srubro_ = Table::open(f, QStringLiteral("AF_SRUBRO"));
        nucleo_ = Table::open(f, QStringLiteral("AF_NUCLEO"));
        ugral_ = Table::open(f, QStringLiteral("AF_UGRAL"));
        ubica_ = Table::open(f, QStringLiteral("AF_UBICA"));
        divi_ = Table::open(f, QStringLiteral("AF_DIVI"));
        finan_ = Table::open(f, QStringLiteral("AF_FINAN"));
        respo_ = Table::open(f, QStringLiteral("AF_RESPO"));
        if (Table::exists(f, QStringLiteral("AF_LOCAL"))) local_ = Table::open(f, QStringLiteral("AF_LOCAL"));
        ctrlm_ = Table::open(f, kCtrlm);
        title_->setText(titleText());
        codig_ = Table::open(f, kCodig);
        QString ruta;
        if (auto rows = codig_->scan(); !rows.empty()) ruta = codig_->read(rows.front()).str("RUTA_IMAGE").trimmed();
        rutaBox_->setText(drive_ + ruta);
        cnTc_ = Table::open(f, rates::kTcTable);
        cnUfv_ = Table::open(f, rates::kUfvTable);
        if (Table::exists(f, kEstado)) estado_ = Table::open(f, kEstado);

        data::TableDef list = *data::findTableDef(kItems);
        list.tags = {data::TagDef{QStringLiteral("CNO_CODIGO"), QStringLiteral("CNO_CODIGO")}};
        unitList_ = std::make_unique<data::TempTable>(f, list);
        data::TableDef types = *data::findTableDef(QStringLiteral("AF_SRUBRO"));
        types.tags = {data::TagDef{QStringLiteral("NO_SRUBRO"), QStringLiteral("NO_SRUBRO")}};
        typeList_ = std::make_unique<data::TempTable>(f, types);
        // A damaged table is told now, not after a whole form was typed.
        for (const Table* t : {items_.get(), itemm_.get(), recep_.get(), altas_.get(), bajas_.get(), codig_.get(),
                               ctrlm_.get()})
            data::requireIntact(*t);
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
        return false;
    }
    tables_ = FormTables{cnCodig_.get(), cnPctas_.get(), rubro_.get(), srubro_.get(), nucleo_.get(), ugral_.get(),
                         ubica_.get(), divi_.get(), finan_.get(), respo_.get(), cnTc_.get(), cnUfv_.get(),
                         &typeList_->table()};

    distr_->forEach([this](int, const Record& r) {
        unitBox_->addItem(r.str("NOM_DISTR").left(40), QVariant(r.num("NO_DISTR").toLongLong()));
        return true;
    });
    unitBox_->setCurrentIndex(-1);
    if (estado_)
        estado_->forEach([this](int, const Record& r) {
            estadoList_->addItem(r.str("NOM_ESTADO"), QVariant(r.num("NO_ESTADO").toLongLong()));
            return true;
        });
    estadoList_->setCurrentIndex(-1);
    return true;
}

void AssetForm::closeTables() {
    unitList_.reset();
    typeList_.reset();
    for (auto* t : {&cnCodig_, &cnPctas_, &items_, &itemm_, &recep_, &altas_, &bajas_, &ctrlm_, &codig_, &cnTc_,
                    &cnUfv_, &distr_, &rubro_, &srubro_, &nucleo_, &ugral_, &ubica_, &divi_, &finan_, &respo_,
                    &local_, &estado_})
        t->reset();
    tables_ = FormTables{};
}

QString AssetForm::unitListName() const { return unitList_ ? unitList_->name() : QString(); }

bool AssetForm::start() {
    build();
    menu_.take(ctx_.menuLock);
    started_ = true;
    ctx_.session.cod_cta_ = QString(10, u' ');
    if (!openTables()) {
        closeTables();
        menu_.release();
        leaving_ = true;
        return false;
    }
    // The start state shows no asset.
    cereaCampos();
    kind_->setCurrentIndex(0);
    enabledF();
    unitBox_->setEnabled(true);
    resize(1220, 720);
    if (ctx_.mainWindow) move(ctx_.mainWindow->geometry().center() - QPoint(width() / 2, height() / 2));
    return true;
}

QString AssetForm::titleText() { return additionTitle(*ctrlm_); }

// --- states --------------------------------------------------------------------

void AssetForm::cereaCampos() {
    code_->clear();
    prefix_->clear();
    setReceipt(0);
    kind_->setCurrentIndex(-1);
    date_->setText(dmy(QDate::currentDate()));
    ufv_ = Decimal(0);
    rate_ = Decimal(0);
    ufvBox_->setText(QStringLiteral("0.000000"));
    rateBox_->setText(QStringLiteral("0.00"));
    currency_->setCurrentIndex(0);
    boxCurrency_ = storedCurrency_ = 1;
    kindApplied_ = 0;
    for (QLineEdit* e : {value_, depreciation_, residual_}) setAmountBox(e, Decimal(0));
    for (int i = 0; i < 9; ++i) emptyCatalog(static_cast<Catalog>(i));
    actualizar_->clear();
    depreciar_->clear();
    coef_->setText(QStringLiteral("0.00"));
    life_->setText(QStringLiteral("0"));
    remaining_->setText(QStringLiteral("0"));
    estado_box_->clear();
    estadoList_->setCurrentIndex(-1);
    placa_->clear();
    descrip_->clear();
    quantity_->setText(QStringLiteral("1"));
    setCorrelatives(QString());
    setPictureShown(QString());
}

void AssetForm::enabledF() {
    const QList<QWidget*> entries = {unitBox_, code_, receipt_, kind_, date_, dateButton_, ufvBox_, ufvButton_,
                                     rateBox_, rateButton_, currency_, value_, depreciation_, residual_,
                                     actualizar_, depreciar_, coef_, life_, remaining_, estado_box_, estadoList_,
                                     placa_, descrip_, pictureButton_, zoomButton_, rutaBox_,
                                     bof_, skipBack_, go_, skip_, eof_, actaButton_,
                                     docAltaButton_, labelButton_};
    for (QWidget* w : entries) w->setEnabled(false);
    for (auto& b : boxes_)
        for (QWidget* w : {static_cast<QWidget*>(b.name), static_cast<QWidget*>(b.cargo),
                           static_cast<QWidget*>(b.pick), static_cast<QWidget*>(b.add)})
            if (w) w->setEnabled(false);
    goPanel_->hide();
    setCommandsEnabled(false);
    exitButton_->setEnabled(true);
}

void AssetForm::enabledT() {
    enabledF();
    code_->clear();
    prefix_->clear();
    code_->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{kind_, date_, dateButton_, ufvButton_, rateButton_, currency_,
                                                      value_, depreciation_, estadoList_, placa_, descrip_,
                                                      pictureButton_, zoomButton_})
        w->setEnabled(true);
    for (auto& b : boxes_) {
        b.pick->setEnabled(true);
        b.add->setEnabled(true);
    }
    exitButton_->setEnabled(true);
}

void AssetForm::browseButtons() {
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_, actaButton_, docAltaButton_, labelButton_})
        b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
}

// --- small setters --------------------------------------------------------------

void AssetForm::setReceipt(long long n) { receipt_->setText(QString::number(n)); }

void AssetForm::setCorrelatives(const QString& c) {
    correA_->setText(c);
    correB_->setText(c);
}

void AssetForm::setAmountBox(QLineEdit* box, const Decimal& v) { box->setText(money(v)); }

void AssetForm::setPictureShown(const QString& path) {
    picture_->clear();
    picture_->setProperty("path", QString());
    if (path.isEmpty()) return;
    QPixmap p(path);
    if (p.isNull()) return;
    picture_->setPixmap(p.scaled(picture_->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture_->setProperty("path", path);
}

void AssetForm::homeCursors() {
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (!e->hasFocus()) e->setCursorPosition(0);
}

void AssetForm::emptyCatalog(Catalog c) {
    CatalogBoxes& b = boxes(c);
    if (!b.number) return;
    b.number->setText(QStringLiteral("0"));
    b.name->clear();
    if (b.cargo) b.cargo->clear();
}

void AssetForm::showNotice(const Notice& n) {
    ctx_.session.msg().show(n);
    if (!n.focus.isEmpty()) focusControl(n.focus);
}

void AssetForm::focusControl(const QString& objectName) {
    if (auto* w = findChild<QWidget*>(objectName); w && w->isEnabled() && w->isVisible()) w->setFocus();
}

QString AssetForm::storedPictureOnDisk(const QString& stored) const {
    QString p = stored.trimmed();
    p.replace(u'/', u'\\');
    if (p.size() >= 2 && p.at(1) == u':') p = p.mid(2);
    if (p.contains(u':')) return {};
    const QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    QString root = ctx_.session.rootFolder;
    if (root.isEmpty()) root = QDir(ctx_.session.folder).absoluteFilePath(QStringLiteral("../.."));
    QString out = QDir::cleanPath(QDir(root).absoluteFilePath(QStringLiteral("..")));
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.trimmed().isEmpty()) return {};
        out += QLatin1Char('/') + part;
    }
    return out;
}

QString AssetForm::imageFolder() const {
    QString t = rutaBox_->text().trimmed();
    if (!drive_.isEmpty() && t.startsWith(drive_)) t = t.mid(drive_.size());
    return storedPictureOnDisk(t);
}

// --- the unit's asset list ---------------------------------------------------------

void AssetForm::reloadUnitList() {
    Table& list = unitList_->table();
    list.zap();
    items_->forEach([&](int, const Record& r) {
        if (r.num("NO_DISTR").toLongLong() == unit_) list.append(r);
        return true;
    });
    listPos_ = -1;
}

std::vector<QString> AssetForm::unitCodes() {
    std::vector<QString> out;
    if (!unitList_) return out;
    Table& list = unitList_->table();
    // The codes read in one pass over the list (a large unit holds many
    // thousands), then put in code order.
    const std::vector<int> order = list.ordered(QStringLiteral("CNO_CODIGO"));
    std::vector<QString> byRecno(static_cast<std::size_t>(list.recordCount()) + 1);
    const int codeField = list.def().fieldIndex(QStringLiteral("CNO_CODIGO"));
    list.forEach([&](int rec, const data::Record& r) {
        if (rec < static_cast<int>(byRecno.size())) byRecno[static_cast<std::size_t>(rec)] = r.at(codeField).toString();
        return true;
    });
    out.reserve(order.size());
    for (int rec : order) out.push_back(byRecno[static_cast<std::size_t>(rec)]);
    return out;
}

void AssetForm::chooseUnit(int index) {
    if (index < 0) {
        ctx_.session.msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
        unitBox_->setFocus();
        return;
    }
    enabledF();
    unit_ = static_cast<int>(unitBox_->itemData(index).toLongLong());
    ctx_.session.msg().wait(QStringLiteral(" \n  PROCESANDO...Espere por favor  \n"), 0, true);
    // A failing disk (the unit's list is a table of its own) is told, and the
    // screen stays usable.
    std::optional<data::TableError> failure;
    try {
        reloadUnitList();
        const std::vector<QString> codes = unitCodes();
        if (!codes.empty()) {
            listPos_ = 0;
            if (muestra(codes.front())) focusControl(ctl::kDescription);
        }
    } catch (const data::TableError& e) {
        failure = e;
        listPos_ = -1;
    }
    browseButtons();
    ctx_.session.msg().clearWait();
    if (failure)
        ctx_.session.msg().show(QStringLiteral("No se pudo leer los activos de la unidad: ") + failure->message(),
                                QStringLiteral("Error"), Icon::Stop);
}

// --- navigation -------------------------------------------------------------------

void AssetForm::moveTo(int pos) {
    const std::vector<QString> codes = unitCodes();
    if (codes.empty() || pos < 0 || pos >= static_cast<int>(codes.size())) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    listPos_ = pos;
    if (!muestra(codes[static_cast<std::size_t>(pos)])) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    focusControl(ctl::kDescription);
}

void AssetForm::first() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        unitBox_->setFocus();
        return;
    }
    skip_->setEnabled(true);
    eof_->setEnabled(true);
    bof_->setEnabled(false);
    skipBack_->setEnabled(false);
    moveTo(0);
}

void AssetForm::last() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        unitBox_->setFocus();
        return;
    }
    bof_->setEnabled(true);
    skipBack_->setEnabled(true);
    skip_->setEnabled(false);
    eof_->setEnabled(false);
    moveTo(static_cast<int>(unitCodes().size()) - 1);
}

void AssetForm::next() {
    const QString none = QStringLiteral("\n No existe ningún activo seleccionado \n");
    if (unit_ == 0 || correA_->text().trimmed().isEmpty()) {
        ctx_.session.msg().transient(none);
        return;
    }
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(true);
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(),
                                 [&](const QString& c) { return c.trimmed() == code_->text().trimmed(); });
    if (it == codes.end()) {
        ctx_.session.msg().transient(none);
        return;
    }
    int pos = static_cast<int>(it - codes.begin()) + 1;
    if (pos >= static_cast<int>(codes.size())) {
        skip_->setEnabled(false);
        eof_->setEnabled(false);
        pos = static_cast<int>(codes.size()) - 1;
    }
    moveTo(pos);
}

void AssetForm::previous() {
    const QString none = QStringLiteral("\n No existe ningún activo seleccionado \n");
    if (unit_ == 0 || correA_->text().trimmed().isEmpty()) {
        ctx_.session.msg().transient(none);
        return;
    }
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(true);
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(),
                                 [&](const QString& c) { return c.trimmed() == code_->text().trimmed(); });
    if (it == codes.end()) {
        ctx_.session.msg().transient(none);
        return;
    }
    int pos = static_cast<int>(it - codes.begin()) - 1;
    if (pos < 0) {
        bof_->setEnabled(false);
        skipBack_->setEnabled(false);
        pos = 0;
    }
    moveTo(pos);
}

void AssetForm::openGoTo() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        unitBox_->setFocus();
        return;
    }
    goPanel_->show();
    goPanel_->setEnabled(true);
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(false);
    setCommandsEnabled(false);
    exitButton_->setEnabled(true);
    goCode_->setFocus();
}

void AssetForm::acceptGoTo() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        return;
    }
    const QString want = goCode_->text().trimmed();
    if (want.isEmpty()) {
        ctx_.session.msg().transient(QStringLiteral("Ingrese el Código"));
        return;
    }
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == want; });
    if (it == codes.end()) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        return;
    }
    listPos_ = static_cast<int>(it - codes.begin());
    if (!muestra(*it)) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    goPanel_->hide();
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
    focusControl(ctl::kDescription);
}

void AssetForm::cancelGoTo() {
    goPanel_->hide();
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
    unitBox_->setFocus();
}

// --- showing an asset ------------------------------------------------------------------

namespace {
std::optional<Record> firstRow(Table& t, const std::function<bool(const Record&)>& match) {
    std::optional<Record> out;
    t.forEach([&](int, const Record& r) {
        if (!match(r)) return true;
        out = r;
        return false;
    });
    return out;
}
long long n(const Record& r, const char* f) { return r.num(QString::fromLatin1(f)).toLongLong(); }
}  // namespace

bool AssetForm::muestra(const QString& code) {
    const QString want = code.trimmed();
    const auto row = firstRow(*items_, [&](const Record& r) {
        return n(r, "NO_DISTR") == unit_ && r.str("CNO_CODIGO").trimmed() == want;
    });
    if (!row) {
        swFind_ = false;
        return false;
    }
    swFind_ = true;
    const Record& a = *row;
    const QString stored = a.str("RUTA_IMAGE").trimmed() + a.str("NOM_IMAGE").trimmed() + QLatin1Char('.') +
                           a.str("EXT_IMAGE").trimmed();
    origen_ = storedPictureOnDisk(stored);
    if (!a.str("RUTA_IMAGE").trimmed().isEmpty() && !a.str("NOM_IMAGE").trimmed().isEmpty() &&
        !a.str("EXT_IMAGE").trimmed().isEmpty() && !origen_.isEmpty()) {
        rutaImage_ = origen_;
        setPictureShown(origen_);
    } else {
        rutaImage_.clear();
        setPictureShown(QString());
    }

    code_->setText(a.str("CNO_CODIGO"));
    setReceipt(n(a, "NO_RECE"));
    placa_->setText(a.str("CNO_PLACA"));
    estado_box_->setText(a.str("ESTADO"));
    const long long kind = n(a, "TIPO_ALTA");
    kind_->setCurrentIndex(kind == 1 ? 0 : (kind > 1 ? 1 : -1));
    kindApplied_ = kind_->currentIndex() + 1;
    date_->setText(dmy(a.date("FE_HIS")));
    ufv_ = a.num("UFV_HIS");
    rate_ = a.num("TASA_HIS");
    ufvBox_->setText(ufv_.toString(6));
    rateBox_->setText(rate_.toString(2));
    const bool usd = n(a, "MONEDA") == 2;
    currency_->setCurrentIndex(usd ? 1 : 0);
    boxCurrency_ = storedCurrency_ = usd ? 2 : 1;
    const QString unitText = usd ? QStringLiteral("  (USD)") : QStringLiteral("  (Bs)");
    lblVi_->setText(QStringLiteral("Valor Inicial") + unitText);
    lblDa_->setText(QStringLiteral("Dep. Acumulada") + unitText);
    lblVr_->setText(QStringLiteral("Valor Residual") + unitText);
    const Decimal v = usd ? a.num("VAL_SUS") : a.num("VAL_BS");
    const Decimal d = usd ? a.num("DA_SUS") : a.num("DA_BS");
    setAmountBox(value_, v);
    setAmountBox(depreciation_, d);
    setAmountBox(residual_, v - d);
    shownAmounts_ = Amounts{a.num("VAL_BS"), a.num("DA_BS"), a.num("VAL_SUS"), a.num("DA_SUS")};
    quantity_->setText(QStringLiteral("1"));
    setCorrelatives(a.str("CORRE"));
    life_->setText(QString::number(n(a, "VIDUTILM")));
    remaining_->setText(QString::number(n(a, "VIDRESTM_H") ? n(a, "VIDRESTM_H") : n(a, "VIDUTILM")));
    coef_->setText(a.num("COEFICIENT").toString(2));
    descrip_->setPlainText(a.str("DESCRIP").trimmed());

    auto show = [&](Catalog c, const std::optional<Record>& found, const char* numberField, const char* nameField) {
        CatalogBoxes& b = boxes(c);
        b.number->setText(found ? QString::number(n(*found, numberField)) : QStringLiteral("0"));
        b.name->setText(found ? found->str(QString::fromLatin1(nameField)).trimmed() : QString());
        if (b.cargo) b.cargo->setText(found ? found->str("CARGO").trimmed() : QString());
    };
    const long long unit = n(a, "NO_DISTR"), city = n(a, "NO_NUCLEO"), bld = n(a, "NO_UGRAL");
    show(Catalog::Finan, firstRow(*finan_, [&](const Record& r) { return n(r, "NO_FINAN") == n(a, "NO_FINAN"); }),
         "NO_FINAN", "NOM_FINAN");
    const auto rub = firstRow(*rubro_, [&](const Record& r) { return n(r, "NO_RUBRO") == n(a, "NO_RUBRO"); });
    show(Catalog::Rubro, rub, "NO_RUBRO", "NOM_RUBRO");
    depreciar_->setText(rub ? (rub->flag("DEPRECIAR") ? QStringLiteral("SI") : QStringLiteral("NO")) : QString());
    actualizar_->setText(rub ? (rub->flag("ACTUALIZAR") ? QStringLiteral("SI") : QStringLiteral("NO")) : QString());
    prefix_->setText(rub ? rub->str("PREFIJO_CD").trimmed() + QStringLiteral(" -") : QString());
    show(Catalog::Srubro, firstRow(*srubro_, [&](const Record& r) {
             return n(r, "NO_RUBRO") == n(a, "NO_RUBRO") && n(r, "NO_SRUBRO") == n(a, "NO_SRUBRO");
         }),
         "NO_SRUBRO", "NOM_SRUBRO");
    show(Catalog::Ubica, firstRow(*ubica_, [&](const Record& r) {
             return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld &&
                    n(r, "NO_UBICA") == n(a, "NO_UBICA");
         }),
         "NO_UBICA", "NOM_UBICA");
    show(Catalog::Respo, firstRow(*respo_, [&](const Record& r) { return n(r, "NO_RESPO") == n(a, "NO_RESPO"); }),
         "NO_RESPO", "NOM_RESPO");
    show(Catalog::RespoA, firstRow(*respo_, [&](const Record& r) { return n(r, "NO_RESPO") == n(a, "NO_RESPOA"); }),
         "NO_RESPO", "NOM_RESPO");
    show(Catalog::Ugral, firstRow(*ugral_, [&](const Record& r) {
             return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld;
         }),
         "NO_UGRAL", "NOM_UGRAL");
    show(Catalog::Nucleo, firstRow(*nucleo_, [&](const Record& r) {
             return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city;
         }),
         "NO_NUCLEO", "NOM_NUCLEO");
    show(Catalog::Divi, firstRow(*divi_, [&](const Record& r) { return n(r, "NO_DIVI") == n(a, "NO_DIVI"); }),
         "NO_DIVI", "NOM_DIVI");

    for (QWidget* w : std::initializer_list<QWidget*>{dateButton_, ufvButton_, rateButton_, estadoList_, unitBox_,
                                                      descrip_})
        w->setEnabled(false);
    for (auto& b : boxes_) {
        b.pick->setEnabled(false);
        b.add->setEnabled(false);
    }
    if (mode_ == 0)
        for (QWidget* w : std::initializer_list<QWidget*>{code_, placa_, receipt_, kind_, date_, ufvBox_, rateBox_,
                                                          currency_, value_, depreciation_, residual_, life_,
                                                          remaining_})
            w->setEnabled(false);

    homeCursors();
    if (!code_->text().trimmed().isEmpty()) {
        const QString p = barcode_.make(code_->text(), false);
        if (!p.isEmpty()) {
            lcImage_ = p;
            QPixmap bars(p);
            barcodeImage_->setPixmap(bars.scaled(barcodeImage_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            barcodeImage_->clear();
        }
    }
    return true;
}

// --- values ---------------------------------------------------------------------------

AssetEntry AssetForm::entry() const {
    AssetEntry e;
    if (unitBox_->currentIndex() >= 0) {
        e.unit = static_cast<int>(unitBox_->currentData().toLongLong());
        e.unitName = unitBox_->currentText().trimmed();
    }
    e.code = code_->text();
    e.receipt = integerOf(receipt_);
    e.kind = kind_->currentIndex() + 1;
    e.date = rates::dateOfBox(date_);
    e.ufv = ufv_;
    e.rate = rate_;
    // During a full change the boxes hold their amounts in the currency they
    // were last converted to.
    e.currency = mode_ == 2 ? boxCurrency_ : currency_->currentIndex() + 1;
    e.value = numberOf(value_);
    e.depreciation = numberOf(depreciation_);
    auto cat = [this](Catalog c, long long& number, QString& name) {
        number = integerOf(boxes(c).number);
        name = boxes(c).name->text();
    };
    cat(Catalog::Rubro, e.rubro, e.rubroName);
    cat(Catalog::Srubro, e.srubro, e.srubroName);
    cat(Catalog::Nucleo, e.nucleo, e.nucleoName);
    cat(Catalog::Ugral, e.ugral, e.ugralName);
    cat(Catalog::Ubica, e.ubica, e.ubicaName);
    cat(Catalog::Divi, e.divi, e.diviName);
    cat(Catalog::Finan, e.finan, e.finanName);
    cat(Catalog::Respo, e.respo, e.respoName);
    cat(Catalog::RespoA, e.respoA, e.respoAName);
    e.respoCargo = boxes(Catalog::Respo).cargo->text();
    e.respoACargo = boxes(Catalog::RespoA).cargo->text();
    e.depreciar = depreciar_->text();
    e.actualizar = actualizar_->text();
    e.coefficient = numberOf(coef_);
    e.life = static_cast<int>(integerOf(life_));
    e.remaining = static_cast<int>(integerOf(remaining_));
    e.estado = estado_box_->text();
    e.placa = placa_->text();
    e.description = descrip_->toPlainText();
    e.quantity = static_cast<int>(integerOf(quantity_));
    e.corre1 = correA_->text();
    e.corre2 = correB_->text();
    e.picture = picture_->property("path").toString().isEmpty() ? QString() : origen_;
    return e;
}

DialogContext AssetForm::dialogContext() const {
    DialogContext c;
    c.unit = unit_;
    c.unitName = unitBox_->currentIndex() >= 0 ? unitBox_->currentText().trimmed() : QString();
    c.nucleo = integerOf(boxes(Catalog::Nucleo).number);
    c.nucleoName = boxes(Catalog::Nucleo).name->text().trimmed();
    c.ugral = integerOf(boxes(Catalog::Ugral).number);
    c.ugralName = boxes(Catalog::Ugral).name->text().trimmed();
    c.rubrox = rubrox_;
    c.rubro = rubroU_;
    c.rubroName = rubroUName_;
    return c;
}

// --- the date, the rates and the currency --------------------------------------------------

bool AssetForm::leaveDate() {
    const QDate d = rates::dateOfBox(date_);
    const Session& s = ctx_.session;
    const QString range = dmy(s.fecha_inie) + QStringLiteral("  -  ") + dmy(s.fecha_fine);
    bool ok = true;
    const auto open = openMonth(*ctrlm_);
    if (open && open->month != (d.isValid() ? d.month() : 0)) {
        s.msg().show(QStringLiteral("!!!ERROR El Mes Vigente es ") + open->name, text::kAdditionDateTitle, Icon::Stop);
        ok = false;
    } else if (!open) {
        s.msg().show(QStringLiteral("!!!ERROR El periodo ") + range + QStringLiteral(" ya fue cerrado "),
                     text::kAdditionDateTitle, Icon::None);
        ok = false;
    }
    if (!d.isValid() || d < s.fecha_inie || d > s.fecha_fine) {
        s.msg().show(QStringLiteral("La fecha no corresponde al periodo   ") + range, QStringLiteral("Fecha de Compra"),
                     Icon::Stop);
        ok = false;
    }
    rate_ = rates::exchangeRateOn(*cnTc_, d);
    ufv_ = rates::ufvOn(*cnUfv_, d);
    rateBox_->setText(rate_.toString(2));
    ufvBox_->setText(ufv_.toString(6));
    return ok;
}

void AssetForm::pickDate() {
    const QPoint at = dateButton_->mapTo(this, QPoint(0, 0));
    QDate chosen;
    if (!dialogs_->calendar(x() + at.x(), y() + 30 + at.y(), chosen, this)) return;
    date_->setText(dmy(chosen));
    date_->setFocus();
    ufv_ = rates::ufvOn(*cnUfv_, chosen);
    rate_ = rates::exchangeRateOn(*cnTc_, chosen);
    ufvBox_->setText(ufv_.toString(6));
    rateBox_->setText(rate_.toString(2));
}

void AssetForm::oneDate(bool ufv) {
    const Session& s = ctx_.session;
    const QDate d = rates::dateOfBox(date_);
    const QString range = dmy(s.fecha_inie) + QStringLiteral("  -  ") + dmy(s.fecha_fine);
    if (!d.isValid()) {
        s.msg().show(QStringLiteral("Ingrese la fecha"), QStringLiteral("Fecha de alta"), Icon::None);
        date_->setFocus();
        return;
    }
    if (!openMonth(*ctrlm_)) {
        s.msg().show(QStringLiteral("!!!ERROR El periodo ") + range + QStringLiteral(" ya fue cerrado "),
                     text::kAdditionDateTitle, Icon::None);
        return;
    }
    if (d < s.fecha_inie || d > s.fecha_fine) {
        s.msg().show(QStringLiteral("La fecha no corresponde al periodo   ") + range,
                     QStringLiteral("Fecha del Comprobante"), Icon::Stop);
        date_->setFocus();
        return;
    }
    ctx_.session.cod_cta_ = QString(10, u' ');
    Table& table = ufv ? *cnUfv_ : *cnTc_;
    const QString r = dialogs_->oneDate(ufv, table, d, ufv ? ufv_ : rate_, this);
    if (r.trimmed() == QLatin1String("*")) return;
    const std::vector<int> rows = rates::rowsOfDate(table, d);
    Decimal v;
    if (rows.empty()) {
        s.msg().show(QStringLiteral("Fecha inexistente"), QStringLiteral("Fecha de alta"), Icon::None);
    } else {
        v = table.read(rows.front()).num(ufv ? rates::kUfvField : rates::kTcField);
    }
    if (ufv) {
        ufv_ = v;
        ufvBox_->setText(v.toString(6));
        ufvButton_->setFocus();
    } else {
        rate_ = v;
        rateBox_->setText(v.toString(2));
        rateButton_->setFocus();
    }
}

bool AssetForm::chooseCurrency() {
    const int chosen = currency_->currentIndex() + 1;
    const BoxAmounts boxes{numberOf(value_), numberOf(depreciation_), boxCurrency_};
    auto r = currencyChange(boxes, chosen, storedCurrency_, rate_);
    bool ok = true;
    if (auto* n = std::get_if<Notice>(&r)) {
        ctx_.session.msg().show(*n);
        currency_->setCurrentIndex(boxCurrency_ - 1);
        ok = false;
    } else {
        const BoxAmounts& now = std::get<BoxAmounts>(r);
        if (now.currency != boxCurrency_) {
            boxCurrency_ = now.currency;
            setAmountBox(value_, now.value);
            setAmountBox(depreciation_, now.depreciation);
            setAmountBox(residual_, now.value - now.depreciation);
        }
    }
    const QString unitText = boxCurrency_ == 1 ? QStringLiteral("  (Bs)") : QStringLiteral("  (USD)");
    lblVi_->setText(QStringLiteral("Valor Inicial") + unitText);
    lblDa_->setText(QStringLiteral("Dep. Acumulada") + unitText);
    lblVr_->setText(QStringLiteral("Valor Residual") + unitText);
    return ok;
}

bool AssetForm::leaveCurrency() {
    // A full change: passing through the list changes nothing; another
    // currency converts the amounts.
    if (mode_ == 2) return chooseCurrency();
    const Session& s = ctx_.session;
    bool ok = true;
    const int v = currency_->currentIndex() + 1;
    if (v == 0) {
        s.msg().show(QStringLiteral("Seleccione moneda"), kAddTitle, Icon::Stop);
        ok = false;
    }
    if (v != 1) {
        s.msg().show(QStringLiteral("Debe seleccionar moneda bolivianos"), kAddTitle, Icon::Stop);
        ok = false;
    }
    const QString unitText = v == 1 ? QStringLiteral("  (Bs)") : QStringLiteral("  (USD)");
    lblVi_->setText(QStringLiteral("Valor Inicial") + unitText);
    lblDa_->setText(QStringLiteral("Dep. Acumulada") + unitText);
    lblVr_->setText(QStringLiteral("Valor Residual") + unitText);
    return ok;
}

bool AssetForm::leaveKind() {
    const Session& s = ctx_.session;
    const int v = kind_->currentIndex() + 1;
    if (v == 0) s.msg().show(QStringLiteral("Seleccione Tipo de Alta"), kAddTitle, Icon::Stop);
    if (v == 1 || v == 2) {
        for (QWidget* w : std::initializer_list<QWidget*>{life_, remaining_, depreciation_}) w->setEnabled(v == 2);
        // The condition follows a change of the type only: leaving the list
        // on the type it already had keeps the condition chosen.
        if (v != kindApplied_) estado_box_->setText(v == 1 ? QStringLiteral("NUEVO") : QString());
        kindApplied_ = v;
        return true;
    }
    s.msg().show(QStringLiteral("ERROR!!! en tipo de alta"), kAddTitle, Icon::Stop);
    return false;
}

bool AssetForm::leaveCode() {
    if (mode_ != 1) return true;
    if (auto n = codeBoxCheck(code_->text(), *items_, *altas_, *recep_)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    // A picture chosen before the code was typed is filed under the code.
    const QString shown = picture_->property("path").toString();
    if (auto n = pictureCodeRefusal(code_->text(), imageFolder(), shown.isEmpty() ? QString() : origen_)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    return true;
}

void AssetForm::leaveLife() {
    if (integerOf(life_) < integerOf(remaining_)) ctx_.session.msg().transient(QStringLiteral("Error en vida util "));
}

bool AssetForm::leaveAmount() {
    const Decimal v = numberOf(value_), d = numberOf(depreciation_);
    setAmountBox(value_, v);
    setAmountBox(depreciation_, d);
    setAmountBox(residual_, v - d);
    AssetEntry amounts;
    amounts.value = v;
    amounts.depreciation = d;
    if (auto n = negativeAmountRefusal(amounts)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    return true;
}

void AssetForm::chooseCondition(int row) {
    if (row >= 0) estado_box_->setText(estadoList_->itemText(row).trimmed());
}

// --- catalogs -------------------------------------------------------------------------------

bool AssetForm::fillCategory(long long code) {
    const auto row = firstRow(*rubro_, [&](const Record& r) { return n(r, "NO_RUBRO") == code; });
    CatalogBoxes& b = boxes(Catalog::Rubro);
    // A life whose months the register cannot hold is not taken.
    const auto tooLong = row ? categoryLifeRefusal(n(*row, "VIDAUTIL")) : std::nullopt;
    if (tooLong) ctx_.session.msg().show(*tooLong);
    if (!row || tooLong) {
        rubrox_ = rubroU_ = 0;
        rubroUName_.clear();
        prefix_->clear();
        b.number->setText(QStringLiteral("0"));
        b.name->clear();
        return false;
    }
    rubrox_ = rubroU_ = n(*row, "NO_RUBRO");
    rubroUName_ = row->str("NOM_RUBRO").trimmed();
    depreciar_->setText(row->flag("DEPRECIAR") ? QStringLiteral("SI") : QStringLiteral("NO"));
    actualizar_->setText(row->flag("ACTUALIZAR") ? QStringLiteral("SI") : QStringLiteral("NO"));
    const long long months = n(*row, "VIDAUTIL") * 12;
    life_->setText(QString::number(months));
    remaining_->setText(QString::number(months));
    coef_->setText(row->num("COEFICIENT").toString(2));
    prefix_->setText(row->str("PREFIJO_CD").trimmed() + QStringLiteral(" -"));
    b.number->setText(QString::number(rubrox_));
    b.name->setText(rubroUName_);
    emptyCatalog(Catalog::Srubro);
    homeCursors();
    return true;
}

void AssetForm::lookUp(Catalog c, long long code) {
    const long long city = integerOf(boxes(Catalog::Nucleo).number);
    const long long bld = integerOf(boxes(Catalog::Ugral).number);
    std::optional<Record> row;
    const char* numberField = "";
    const char* nameField = "";
    switch (c) {
    case Catalog::Rubro: fillCategory(code); return;
    case Catalog::Srubro: {
        const long long rubro = integerOf(boxes(Catalog::Rubro).number);
        row = firstRow(*srubro_, [&](const Record& r) { return n(r, "NO_RUBRO") == rubro && n(r, "NO_SRUBRO") == code; });
        numberField = "NO_SRUBRO", nameField = "NOM_SRUBRO";
        break;
    }
    case Catalog::Nucleo:
        row = firstRow(*nucleo_, [&](const Record& r) { return n(r, "NO_DISTR") == unit_ && n(r, "NO_NUCLEO") == code; });
        numberField = "NO_NUCLEO", nameField = "NOM_NUCLEO";
        break;
    case Catalog::Ugral:
        row = firstRow(*ugral_, [&](const Record& r) {
            return n(r, "NO_DISTR") == unit_ && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == code;
        });
        numberField = "NO_UGRAL", nameField = "NOM_UGRAL";
        break;
    case Catalog::Ubica:
        row = firstRow(*ubica_, [&](const Record& r) {
            return n(r, "NO_DISTR") == unit_ && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld &&
                   n(r, "NO_UBICA") == code;
        });
        numberField = "NO_UBICA", nameField = "NOM_UBICA";
        break;
    case Catalog::Divi:
        row = firstRow(*divi_, [&](const Record& r) { return n(r, "NO_DIVI") == code; });
        numberField = "NO_DIVI", nameField = "NOM_DIVI";
        break;
    case Catalog::Finan:
        row = firstRow(*finan_, [&](const Record& r) { return n(r, "NO_FINAN") == code; });
        numberField = "NO_FINAN", nameField = "NOM_FINAN";
        break;
    case Catalog::Respo:
    case Catalog::RespoA:
        row = firstRow(*respo_, [&](const Record& r) { return n(r, "NO_RESPO") == code; });
        numberField = "NO_RESPO", nameField = "NOM_RESPO";
        break;
    }
    CatalogBoxes& b = boxes(c);
    b.number->setText(row ? QString::number(n(*row, numberField)) : QStringLiteral("0"));
    b.name->setText(row ? row->str(QString::fromLatin1(nameField)).trimmed() : QString());
    if (b.cargo) b.cargo->setText(row ? row->str("CARGO").trimmed() : QString());
    homeCursors();
}

void AssetForm::typeFocusStep(bool quickAdded) {
    const int v = kind_->currentIndex() + 1;
    if (v == 1) {
        // The condition text stays display-only: the condition list takes the focus.
        estadoList_->setFocus();
    } else if (v == 2) {
        life_->setFocus();
    } else {
        ctx_.session.msg().show(QStringLiteral("ERROR!!! en Tipo de Alta "), QStringLiteral("Dato vacio"), Icon::Stop);
        if (quickAdded) kind_->setFocus();
    }
}

void AssetForm::pick(Catalog c) {
    const Session& s = ctx_.session;
    ctx_.session.cod_cta_ = QString(10, u' ');
    auto followUp = [this, c] {
        if (c == Catalog::Nucleo) {
            emptyCatalog(Catalog::Ugral);
            emptyCatalog(Catalog::Ubica);
        } else if (c == Catalog::Ugral) {
            emptyCatalog(Catalog::Ubica);
        } else if (c == Catalog::Srubro) {
            typeFocusStep(false);
        }
    };
    const Notice noUnit{text::kNoUnit, text::kEntryTitle, Icon::None, ctl::kUnit};
    const Notice noCity{QStringLiteral("Seleccione Ciudad "), text::kEntryTitle, Icon::None, ctl::kPickNucleo};
    const Notice noBuilding{QStringLiteral("Seleccione Edificio "), text::kEntryTitle, Icon::None, ctl::kPickUgral};
    const bool hasCity = integerOf(boxes(Catalog::Nucleo).number) != 0 &&
                         !boxes(Catalog::Nucleo).name->text().trimmed().isEmpty();
    const bool hasBuilding = integerOf(boxes(Catalog::Ugral).number) != 0 &&
                             !boxes(Catalog::Ugral).name->text().trimmed().isEmpty();
    std::optional<Notice> refusal;
    if (c == Catalog::Srubro) {
        if (boxes(Catalog::Rubro).name->text().trimmed().isEmpty() || rubrox_ == 0)
            refusal = Notice{QStringLiteral("ERROR!!! Debe Seleccionar el Rubro Contable "),
                             QStringLiteral("Entrada de Datos"), Icon::Information, ctl::kPickRubro};
    } else if (c != Catalog::Rubro) {
        if (unit_ == 0 || unitBox_->currentIndex() < 0) refusal = noUnit;
        else if ((c == Catalog::Ugral || c == Catalog::Ubica) && !hasCity) refusal = noCity;
        else if (c == Catalog::Ubica && !hasBuilding) refusal = noBuilding;
    }
    if (refusal) {
        showNotice(*refusal);
        followUp();
        return;
    }
    const QString r = dialogs_->pick(c, dialogContext(), tables_, this);
    ctx_.session.cod_cta_ = r;
    if (r.trimmed() != QLatin1String("*")) {
        lookUp(c, Decimal::fromString(r.trimmed()).toLongLong());
        boxes(c).pick->setFocus();
        if (c == Catalog::Rubro) afterCategory();
    }
    (void)s;
    followUp();
}

void AssetForm::quickAdd(Catalog c) {
    const Session& s = ctx_.session;
    ctx_.session.cod_cta_ = QString(10, u' ');
    auto afterUse = [this, c] {
        if (c == Catalog::Nucleo) {
            emptyCatalog(Catalog::Ugral);
            emptyCatalog(Catalog::Ubica);
        } else if (c == Catalog::Ugral) {
            emptyCatalog(Catalog::Ubica);
        }
    };
    if (c == Catalog::Rubro) {
        const QString r = dialogs_->quickAdd(c, dialogContext(), tables_, this);
        ctx_.session.cod_cta_ = r;
        if (r.trimmed() == QLatin1String("*")) return;
        fillCategory(Decimal::fromString(r.trimmed()).toLongLong());
        boxes(c).pick->setFocus();
        afterCategory();
        return;
    }
    if (c == Catalog::Srubro) {
        if (boxes(Catalog::Rubro).name->text().trimmed().isEmpty() || rubrox_ == 0) {
            showNotice(Notice{QStringLiteral("ERROR!!! Debe Seleccionar el Rubro Contable "),
                              QStringLiteral("Entrada de Datos"), Icon::Information, ctl::kPickRubro});
            return;
        }
        const QString r = dialogs_->quickAdd(c, dialogContext(), tables_, this);
        ctx_.session.cod_cta_ = r;
        if (r.trimmed() == QLatin1String("*")) return;
        lookUp(c, Decimal::fromString(r.trimmed()).toLongLong());
        boxes(c).pick->setFocus();
        s.msg().waitForKey(QStringLiteral("  "), 0);
        if (!afterTypeQuickAdd()) return;
        typeFocusStep(true);
        return;
    }
    const bool hasCity = integerOf(boxes(Catalog::Nucleo).number) != 0 &&
                         !boxes(Catalog::Nucleo).name->text().trimmed().isEmpty();
    const bool hasBuilding = integerOf(boxes(Catalog::Ugral).number) != 0 &&
                             !boxes(Catalog::Ugral).name->text().trimmed().isEmpty();
    if (unit_ == 0 || unitBox_->currentIndex() < 0) {
        showNotice(Notice{text::kNoUnit, text::kEntryTitle, Icon::None, ctl::kUnit});
    } else if ((c == Catalog::Ugral || c == Catalog::Ubica) && !hasCity) {
        showNotice(Notice{QStringLiteral("Seleccione Ciudad "), text::kEntryTitle, Icon::None, ctl::kPickNucleo});
    } else if (c == Catalog::Ubica && !hasBuilding) {
        showNotice(Notice{QStringLiteral("Seleccione Edificio "), text::kEntryTitle, Icon::None, ctl::kPickUgral});
    } else {
        const QString r = dialogs_->quickAdd(c, dialogContext(), tables_, this);
        ctx_.session.cod_cta_ = r;
        if (r.trimmed() != QLatin1String("*")) {
            lookUp(c, Decimal::fromString(r.trimmed()).toLongLong());
            boxes(c).pick->setFocus();
        }
    }
    afterUse();
}

// --- picture --------------------------------------------------------------------------------

void AssetForm::choosePicture() {
    const Session& s = ctx_.session;
    const QString shown = rutaBox_->text().trimmed();
    const QString folder = imageFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        s.msg().show(QStringLiteral("No existe el directorio de imagen") + QStringLiteral("( ") + shown +
                         QStringLiteral(" )"),
                     QStringLiteral("Directorio"), Icon::None);
        pictureButton_->setFocus();
        return;
    }
    const QString file = dialogs_->pictureFile(folder, this);
    if (file.isEmpty()) return;
    if (!isPictureExtension(pictureExtension(file))) {
        s.msg().show(QStringLiteral("El Archivo Imagen debe tener extensión \".BMP\" ó \".GIF\"  ó \".JPG\"  ó \".PNG\" "),
                     QStringLiteral("Extensión de Archivo Imagen"), Icon::Information);
        return;
    }
    if (!isPictureFile(file)) {
        s.msg().show(notAPicture(file));
        return;
    }
    if (auto n = pictureCodeRefusal(code_->text(), folder, file)) {
        s.msg().show(*n);
        return;
    }
    origen_ = file;
    setPictureShown(file);
}

void AssetForm::zoom() {
    const QString shown = picture_->property("path").toString();
    if (shown.isEmpty()) return;
    dialogs_->showPicture(shown.trimmed(), this);
}

// --- prints -----------------------------------------------------------------------------------

Amounts AssetForm::documentAmounts(const AssetEntry& e) const { return mode_ == 0 ? shownAmounts_ : amounts(e); }

print::Result AssetForm::runPrint(const QString& layout, const print::Variables& vars, print::Output out) {
    const AssetEntry e = entry();
    const print::MemoryRows rows = documentRow(e, documentAmounts(e));
    print::Variables all = headerVariables(ctx_.session);
    all.merge(vars);
    if (printer_) return printer_(layout, rows, all, out);
    return print::printLayout(layout, rows, all, out, ctx_.session.msg(), this);
}

void AssetForm::printActa() {
    if (!code_->text().trimmed().isEmpty())
        if (const QString p = barcode_.make(code_->text(), true); !p.isEmpty()) lcImage_ = p;
    const AssetEntry e = entry();
    if (auto n = printRefusal(e, true)) {
        showNotice(*n);
        return;
    }
    if (!ctx_.session.msg().ask(QStringLiteral("DESEA VISUALIZAR EL ACTA DE RECEPCION ? "),
                                QStringLiteral("Impresión del Acta de Recepción")))
        return;
    runPrint(kActaLayout, actaVariables(e, *codig_, lcImage_, rutaImage_), print::Output::PreviewThenPrint);
}

void AssetForm::printDocAlta() {
    if (auto n = printRefusal(entry(), false)) {
        showNotice(*n);
        return;
    }
    if (!ctx_.session.msg().ask(QStringLiteral("DESEA VISUALIZAR EL DOCUMENTO DE ALTA ? "),
                                QStringLiteral("Impresión del Documento de Alta")))
        return;
    runPrint(kDocAltaLayout, docAltaVariables(*codig_), print::Output::PreviewThenPrint);
}

void AssetForm::printLabel() {
    if (code_->text().trimmed().isEmpty()) return;
    const QString p = barcode_.make(code_->text(), true);
    if (p.isEmpty()) return;
    lcImage_ = p;
    runPrint(kLabelLayout, labelVariables(lcImage_), print::Output::PreviewThenPrint);
}

// --- leaving ------------------------------------------------------------------------------------

void AssetForm::exit() {
    if (!ctx_.session.msg().ask(QStringLiteral("Desea Salir "), kFormTitle, Icon::Question)) return;
    ctx_.session.msg().wait(QStringLiteral(" \n  Cerrando Archivos...Espere por favor  \n"), 0, true);
    closeTables();
    leaving_ = true;
    menu_.release();
    ctx_.session.msg().clearWait();
    close();
}

void AssetForm::closeEvent(QCloseEvent* e) {
    shell::closeScreen(this, e, shell::ClosePolicy::Refused, leaving_);
}

void AssetForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return;   // the "esc" shortcut presses Salir
    QWidget::keyPressEvent(e);
}

bool AssetForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == descrip_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    if (watched == unitBox_ && e->type() == QEvent::FocusIn && unitBox_->isEnabled() && unit_ == 0) cereaCampos();
    if (e->type() != QEvent::FocusOut || checking_ || leaving_) return QWidget::eventFilter(watched, e);
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::MouseFocusReason)
        return QWidget::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isEnabled() || QApplication::focusWidget() == exitButton_) return QWidget::eventFilter(watched, e);
    // A click on the calendar, UFV or rate button goes to that button: its
    // own checks of the date run there (the date box checks again when left).
    if (watched == date_ && reason == Qt::MouseFocusReason) {
        const QWidget* to = QApplication::focusWidget();
        if (to == dateButton_ || to == ufvButton_ || to == rateButton_) return QWidget::eventFilter(watched, e);
    }
    checking_ = true;
    bool ok = true;
    if (watched == date_) ok = leaveDate();
    else if (watched == currency_) ok = leaveCurrency();
    else if (watched == kind_) ok = mode_ == 1 ? leaveKind() : true;
    else if (watched == code_) ok = leaveCode();
    else if (watched == life_ || watched == remaining_) leaveLife();
    else if (watched == value_ || watched == depreciation_) ok = leaveAmount();
    else if (watched == unitBox_ && unitBox_->currentIndex() < 0 && unit_ == 0) {
        ctx_.session.msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
        ok = false;
    }
    checking_ = false;
    if (!ok) QTimer::singleShot(0, w, [w] { w->setFocus(); });
    return QWidget::eventFilter(watched, e);
}

}  // namespace assets
