#include "FormDialogs.h"

#include "rates/RateDialogs.h"
#include "shell/Calendar.h"
#ifdef VOLMINAR_HAVE_DIALOGS
#include "dialogs/Dialogs.h"
#endif

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace assets {

namespace {

struct CatalogShape {
    data::Table* table;
    QString code, name;
    QStringList parents;   // parent key fields, matched against the context
};

CatalogShape shape(Catalog c, FormTables& t) {
    switch (c) {
    case Catalog::Rubro: return {t.rubro, "NO_RUBRO", "NOM_RUBRO", {}};
    case Catalog::Srubro: return {t.srubro, "NO_SRUBRO", "NOM_SRUBRO", {"NO_RUBRO"}};
    case Catalog::Nucleo: return {t.nucleo, "NO_NUCLEO", "NOM_NUCLEO", {"NO_DISTR"}};
    case Catalog::Ugral: return {t.ugral, "NO_UGRAL", "NOM_UGRAL", {"NO_DISTR", "NO_NUCLEO"}};
    case Catalog::Ubica: return {t.ubica, "NO_UBICA", "NOM_UBICA", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL"}};
    case Catalog::Divi: return {t.divi, "NO_DIVI", "NOM_DIVI", {}};
    case Catalog::Finan: return {t.finan, "NO_FINAN", "NOM_FINAN", {}};
    case Catalog::Respo:
    case Catalog::RespoA: return {t.respo, "NO_RESPO", "NOM_RESPO", {}};
    }
    return {};
}

long long parentValue(const QString& field, const DialogContext& ctx) {
    if (field == QLatin1String("NO_RUBRO")) return ctx.rubrox;
    if (field == QLatin1String("NO_DISTR")) return ctx.unit;
    if (field == QLatin1String("NO_NUCLEO")) return ctx.nucleo;
    if (field == QLatin1String("NO_UGRAL")) return ctx.ugral;
    return 0;
}

// A plain list of the catalog's rows under the context's keys, searched by
// part of a name.
QString listPicker(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) {
    const CatalogShape s = shape(c, t);
    if (!s.table) return QStringLiteral("*");
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Buscar"));
    auto* v = new QVBoxLayout(&d);
    auto* filter = new QLineEdit(&d);
    filter->setPlaceholderText(QStringLiteral("Buscar por nombre"));
    auto* list = new QListWidget(&d);
    list->setMinimumSize(420, 320);
    v->addWidget(filter);
    v->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), &d);
    auto* out = new QPushButton(QStringLiteral("&Salir"), &d);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(out);
    v->addLayout(row);
    s.table->forEach([&](int, const data::Record& r) {
        for (const QString& p : s.parents)
            if (r.num(p).toLongLong() != parentValue(p, ctx)) return true;
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(r.num(s.code).toLongLong(), 6)
                                             .arg(r.str(s.name).trimmed()),
                                         list);
        item->setData(Qt::UserRole, QString::number(r.num(s.code).toLongLong()));
        return true;
    });
    QObject::connect(filter, &QLineEdit::textChanged, &d, [list](const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    QObject::connect(out, &QPushButton::clicked, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted || !list->currentItem()) return QStringLiteral("*");
    return list->currentItem()->data(Qt::UserRole).toString();
}

}  // namespace

#ifdef VOLMINAR_HAVE_DIALOGS
QString QtFormDialogs::pick(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) {
    switch (c) {
    case Catalog::Rubro: return dialogs::af_brubro(s_, parent);
    case Catalog::Srubro:
        if (!t.typeList) return listPicker(c, ctx, t, parent);
        return dialogs::af_bsrubro(s_, *t.typeList, ctx.rubrox, parent);
    case Catalog::Nucleo: return dialogs::af_bnucleopoo(s_, ctx.unit, parent);
    case Catalog::Ugral: return dialogs::af_bugralpoo(s_, ctx.unit, ctx.nucleo, parent);
    case Catalog::Ubica: return dialogs::af_bubicapoo(s_, ctx.unit, ctx.nucleo, ctx.ugral, parent);
    case Catalog::Divi: return dialogs::af_bdivipoo(s_, parent);
    case Catalog::Finan: return dialogs::af_bfinanpoo(s_, parent);
    case Catalog::Respo: return dialogs::af_brespopoo(s_, parent);
    case Catalog::RespoA: return dialogs::af_brespoapoo(s_, parent);
    }
    return dialogs::kCancelled;
}

QString QtFormDialogs::quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) {
    const dialogs::Parent unit{ctx.unit, ctx.unitName};
    const dialogs::Parent city{ctx.nucleo, ctx.nucleoName};
    const dialogs::Parent building{ctx.ugral, ctx.ugralName};
    switch (c) {
    case Catalog::Rubro:
        if (!t.rubro || !t.cnCodig || !t.cnPctas) break;
        return dialogs::af_arubro(s_, *t.rubro, *t.cnCodig, *t.cnPctas, parent);
    case Catalog::Srubro:
        if (!t.srubro) break;
        return dialogs::af_asrubro(s_, *t.srubro, ctx.rubro, ctx.rubroName, t.typeList, parent);
    case Catalog::Nucleo:
        if (!t.nucleo) break;
        return dialogs::af_anucleopoo(s_, *t.nucleo, unit, parent);
    case Catalog::Ugral:
        if (!t.ugral) break;
        return dialogs::af_augralpoo(s_, *t.ugral, unit, city, parent);
    case Catalog::Ubica:
        if (!t.ubica) break;
        return dialogs::af_aubicapoo(s_, *t.ubica, unit, city, building, parent);
    case Catalog::Divi:
        if (!t.divi) break;
        return dialogs::af_adivipoo(s_, *t.divi, unit, parent);
    case Catalog::Finan:
        if (!t.finan) break;
        return dialogs::af_afinanpoo(s_, *t.finan, unit, parent);
    case Catalog::Respo:
        if (!t.respo) break;
        return dialogs::af_arespopoo(s_, *t.respo, parent);
    case Catalog::RespoA:
        if (!t.respo) break;
        return dialogs::af_arespoapoo(s_, *t.respo, parent);
    }
    return dialogs::kCancelled;
}
#else
QString QtFormDialogs::pick(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) {
    return listPicker(c, ctx, t, parent);
}

QString QtFormDialogs::quickAdd(Catalog, const DialogContext&, FormTables&, QWidget*) {
    return QStringLiteral("*");
}
#endif

bool QtFormDialogs::calendar(int left, int top, QDate& chosen, QWidget* parent) {
    shell::CalendarDialog cal(s_, left, top, parent);
    if (!cal.run().isEmpty()) return false;
    chosen = s_.fe_calen_;
    return true;
}

QString QtFormDialogs::oneDate(bool ufv, data::Table& table, const QDate& date, const data::Decimal& value,
                               QWidget* parent) {
    return ufv ? rates::af_adufv(s_, table, date, value, parent) : rates::af_adtc(s_, table, date, value, parent);
}

QString QtFormDialogs::pictureFile(const QString& folder, QWidget* parent) {
    QFileDialog d(parent, QString(), folder,
                  QStringLiteral("Imágenes (*.bmp *.gif *.jpg *.png *.BMP *.GIF *.JPG *.PNG)"));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setLabelText(QFileDialog::FileName, QStringLiteral("Nombre"));
    d.setLabelText(QFileDialog::Accept, QStringLiteral("Aceptar"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().front();
}

void QtFormDialogs::showPicture(const QString& path, QWidget* parent) {
#ifdef VOLMINAR_HAVE_DIALOGS
    dialogs::af_muestra_img(s_, path, parent);
#else
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Imagen"));
    auto* v = new QVBoxLayout(&d);
    auto* area = new QScrollArea(&d);
    auto* label = new QLabel;
    label->setPixmap(QPixmap(path));
    area->setWidget(label);
    area->setMinimumSize(640, 480);
    v->addWidget(area);
    auto* out = new QPushButton(QStringLiteral("&Salir"), &d);
    QObject::connect(out, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(out, 0, Qt::AlignRight);
    d.exec();
#endif
}

}  // namespace assets
