/*
 * Shows a modal month sheet and returns the user's choice through the Session. The constructor
 * builds the controls and draws the current month; changing month or year redraws the 42 day
 * buttons. A click on a day stores the date in fe_calen_ and clears sw_calen_, while "Salir" puts
 * "*" there. Both set done_, which closeEvent and run() use to tell a real answer from another way
 * of ending.
 */
#include "Calendar.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace shell {

// Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0, so Sunday gives 1, Monday 2
// and Saturday 7.
int weekdaySundayFirst(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// Gives the button number, from 1, on which showMonth puts the date, or 0 for an invalid one. In
// March 2025 the 1st is a Saturday, button 7; the 2nd starts the next row at 8 and the 31st lands
// on 37. No month goes past 37, so 42 buttons are enough.
int calendarButton(int year, int month, int day) {
    if (!QDate::isValid(year, month, day)) return 0;
    // Days of the month in order; after a Saturday the next row begins.
    int offset = 0;
    for (int dd = 1; dd <= day; ++dd) {
        const int w = weekdaySundayFirst(QDate(year, month, dd));
        if (dd == day) return w + offset;
        if (w == 7) offset += 7;
    }
    return 0;
}

CalendarDialog::CalendarDialog(Session& s, int left, int top, QWidget* parent)
    // No window frame: the sheet has no close box and cannot be moved; its
    // caption is drawn as a title strip.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), s_(s) {
    setObjectName(QStringLiteral("cn_caled"));
    setWindowTitle(QStringLiteral("Fecha"));
    setModal(true);
    // A blank marks the sheet as open and unanswered until choose() or "Salir" replaces it.
    s_.sw_calen_ = QStringLiteral(" ");

    auto* hoy = new QLabel(QStringLiteral("Hoy : ") +
                               data::dmy(QDate::currentDate()),
                           this);
    hoy->setObjectName(QStringLiteral("hoy"));
    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("mes"));
    month_->setEditable(false);
    const char* names[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                           "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    for (int i = 0; i < 12; ++i) month_->addItem(QString::fromLatin1(names[i]), i + 1);
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("anio"));
    year_->setRange(1901, 2100);
    year_->setSingleStep(1);
    year_->setKeyboardTracking(true);

    auto* top_ = new QHBoxLayout;
    top_->addWidget(month_, 1);
    top_->addWidget(year_);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const char* heads[] = {"Do", "Lu", "Ma", "Mi", "Ju", "Vi", "Sá"};
    for (int c = 0; c < 7; ++c) {
        // Read as UTF-8 because of the accent in "Sá"; the month names above are plain ASCII.
        auto* h = new QLabel(QString::fromUtf8(heads[c]), this);
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, c);
    }
    for (int i = 0; i < 42; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("dia%1").arg(i + 1));
        b->setFixedSize(32, 26);
        // Hidden days keep their place, so that every month has six rows
        // and nothing else of the sheet grows in a four-week month.
        QSizePolicy sp = b->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        b->setSizePolicy(sp);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
        // one of them.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        grid->addWidget(b, 1 + i / 7, i % 7);
        connect(b, &QPushButton::clicked, this, [this, i] { choose(i + 1); });
        days_[static_cast<std::size_t>(i)] = b;
    }
    salir_ = new QPushButton(QStringLiteral("Salir"), this);
    salir_->setObjectName(QStringLiteral("salir"));
    salir_->setAutoDefault(false);
    connect(salir_, &QPushButton::clicked, this, [this] {
        s_.sw_calen_ = QStringLiteral("*");
        done_ = true;
        done(QDialog::Rejected);
    });

    auto* caption = new QLabel(QStringLiteral("Fecha"), this);
    caption->setObjectName(QStringLiteral("titulo"));
    // The label must fill its own background, or the Window colour set below would not be painted.
    caption->setAutoFillBackground(true);
    QPalette cp = caption->palette();
    cp.setColor(QPalette::Window, s.af_backcolor_);
    cp.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(cp);
    caption->setMargin(4);
    QFont cf = caption->font();
    cf.setBold(true);
    caption->setFont(cf);
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(caption);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(8, 6, 8, 8);
    col->addLayout(inner);
    inner->addWidget(hoy);
    inner->addLayout(top_);
    inner->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(salir_);
    inner->addLayout(bottom);
    setStyleSheet(QStringLiteral("QDialog#cn_caled { border: 1px solid #2f5bae; }"));

    const QDate today = QDate::currentDate();
    // Month and year are set before the signals are connected, so the grid is drawn once, by the
    // explicit call below. The year is held to the spin box's range.
    month_->setCurrentIndex(today.month() - 1);
    year_->setValue(qBound(1901, today.year(), 2100));
    connect(month_, &QComboBox::currentIndexChanged, this, [this] { showMonth(); });
    connect(year_, &QSpinBox::valueChanged, this, [this] { showMonth(); });
    showMonth();

    adjustSize();
    // The size can be frozen on the current month because hidden day buttons keep their space.
    setFixedSize(size());
    move(left, top);
}

// Blanks every button first, since days of the previous month would otherwise stay visible. It
// then places days by the numbering of calendarButton, less one for the array index: a 1st on
// Wednesday goes to index 3, the 4th to index 6 and the 5th to index 7.
void CalendarDialog::showMonth() {
    for (QPushButton* b : days_) {
        b->setVisible(false);
        b->setEnabled(false);
        b->setText(QString());
    }
    const int year = year_->value();
    const int month = month_->currentIndex() + 1;
    if (year < 1901 || year > 2100 || month < 1 || month > 12) return;
    int offset = 0;
    // The calendar itself ends the loop: February 2023 stops after 28, February 2024 after 29.
    for (int d = 1; QDate::isValid(year, month, d); ++d) {
        const int w = weekdaySundayFirst(QDate(year, month, d));
        QPushButton* b = days_[static_cast<std::size_t>(w + offset - 1)];
        b->setText(QString::number(d));
        b->setVisible(true);
        b->setEnabled(true);
        if (w == 7) offset += 7;
    }
}

void CalendarDialog::choose(int button) {
    // The day comes from the button's own text. A blank button reads as 0, which makes an invalid
    // date, and the click is ignored.
    const int day = days_[static_cast<std::size_t>(button - 1)]->text().toInt();
    const QDate d(year_->value(), month_->currentIndex() + 1, day);
    if (!d.isValid()) return;
    s_.fe_calen_ = d;
    s_.sw_calen_ = QString();
    done_ = true;
    done(QDialog::Accepted);
}

QString CalendarDialog::run() {
    exec();
    // If exec() returns without a day or "Salir", the result counts as leaving. In that case
    // fe_calen_ keeps its earlier date, so callers must look at the returned mark before using it.
    if (!done_) s_.sw_calen_ = QStringLiteral("*");
    return s_.sw_calen_;
}

// QDialog would answer Esc with reject(), ending exec() without a choice.
void CalendarDialog::keyPressEvent(QKeyEvent* e) {
    // Esc does not close the sheet: only a day or "Salir" do.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// Refuses a close asked for by the window system, such as Alt+F4, until done_ shows that an answer
// was given.
void CalendarDialog::closeEvent(QCloseEvent* e) {
    if (done_) e->accept();
    else e->ignore();
}

}  // namespace shell
