// Placeholder bodies until each dialog is built.
#include "Dialogs.h"

namespace dialogs {

// An exact comparison: surrounding blanks or an empty string do not count as cancelled.
bool isCancelled(const QString& result) { return result == kCancelled; }

// Text that is not a whole number gives 0: " 12 " becomes 12, while "*", "12.5" and an empty
// string become 0. A result of "0" gives 0 as well, so use isCancelled to tell a cancel from a
// number.
long long resultNumber(const QString& result) {
    bool ok = false;
    long long n = result.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// The answer goes out twice, as the return value and in session.cod_cta_, so a caller may read
// either. The other functions below that return a QString keep the two equal in the same way.
QString af_brubro(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// The table and the number are unnamed and unused, so the caller's table keeps its rows and
// position.
QString af_bsrubro(shell::Session& session, data::Table&, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bnucleopoo(shell::Session& session, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bugralpoo(shell::Session& session, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// The three numbers share one type, so the compiler does not notice if they are swapped; callers
// must keep the order unit, city, building used by officePicker.
QString af_bubicapoo(shell::Session& session, long long, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bdivipoo(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bfinanpoo(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_brespopoo(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_brespoapoo(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// The exception among these functions: it returns nothing and leaves the session alone, so
// cod_cta_ keeps the value of the dialog before it.
void af_muestra_img(shell::Session&, const QString&, QWidget*) {}
// Nothing is appended to the table. The caller gets the cancelled answer and has no new code to
// look up.
QString af_anucleopoo(shell::Session& session, data::Table&, const Parent&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_augralpoo(shell::Session& session, data::Table&, const Parent&, const Parent&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// The parents are separate arguments of one type here, while QuickAddDialog takes them as a
// vector; the order unit, city, building has to survive that step.
QString af_aubicapoo(shell::Session& session, data::Table&, const Parent&, const Parent&, const Parent&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_adivipoo(shell::Session& session, data::Table&, const Parent&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_afinanpoo(shell::Session& session, data::Table&, const Parent&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_arespopoo(shell::Session& session, data::Table&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_arespoapoo(shell::Session& session, data::Table&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// Takes three tables of the same type by reference, so their order at the call is not checked by
// the compiler; none of them is changed.
QString af_arubro(shell::Session& session, data::Table&, data::Table&, data::Table&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString cn_bctac(shell::Session& session, const QString&, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// The last table is a pointer, which is not dereferenced, so null is accepted here.
QString af_asrubro(shell::Session& session, data::Table&, long long, const QString&, data::Table*, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bnucleo(shell::Session& session, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bugral(shell::Session& session, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bubica(shell::Session& session, long long, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// As the table pointer is not read, a call with null and one with an open table end alike.
QString af_brespo(shell::Session& session, int, data::Table*, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_btrespo(shell::Session& session, int, data::Table*, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bdistr_if(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bnucleo_if(shell::Session& session, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bugral_if(shell::Session& session, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bubica_if(shell::Session& session, long long, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_brespo_if(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// Takes the table by reference, so the caller must have one open even though it is not read.
QString af_bsrubror(shell::Session& session, data::Table&, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bsrubro_tb(shell::Session& session, data::Table&, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_brubro_tb(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
// Unlike af_bnucleopoo, this one takes a table ahead of the number, so the two cannot be exchanged
// without changing the call.
QString af_bnucleopoo_tb(shell::Session& session, data::Table&, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bugralpoo_tb(shell::Session& session, data::Table&, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bubicapoo_tb(shell::Session& session, data::Table&, long long, long long, long long, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bresporpoo(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bdivipoo_tb(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_bfinanpoo_tb(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }
QString af_brespopoo_tb(shell::Session& session, QWidget*) { session.cod_cta_ = kCancelled; return kCancelled; }

}  // namespace dialogs
