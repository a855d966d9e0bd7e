/*
 * Turns the header of a transfer into the named variables its printed document uses. Each name is
 * put together from a level and a side, and documentVariables gathers the company values, the
 * header values and the footer lines into one set, in that order.
 */
#include "TransferDocument.h"

#include "shell/Diario.h"

namespace transfers {

using data::Decimal;

print::Variables headerVariables(const Header& h) {
    print::Variables v;
    auto place = [&](const QString& suffix, const char* level, const Place& p) {
        // Level "Nucleo" with suffix "Origen" sets No_Nucleo_Origen and Nom_Nucleo_Origen.
        v.set(QStringLiteral("No_%1_%2").arg(QLatin1String(level), suffix), Decimal(p.code));
        v.set(QStringLiteral("Nom_%1_%2").arg(QLatin1String(level), suffix), p.name);
    };
    auto side = [&](const QString& suffix, const Place& unit, const Side& s) {
        place(suffix, "Distr", unit);
        place(suffix, "Nucleo", s.city);
        place(suffix, "Ugral", s.building);
        place(suffix, "Ubica", s.office);
        place(suffix, "Respo", s.holder);
        v.set(QStringLiteral("Cargo_") + suffix, s.cargo);
        place(suffix, "divi", Place{});
        place(suffix, "finan", Place{});
    };
    side(QStringLiteral("Origen"), h.unitOrigin, h.origin);
    side(QStringLiteral("Destino"), h.unitDestination, h.destination);
    // The authoriser belongs to the transfer as a whole, but its variables carry the "Origen"
    // suffix and have no "Destino" twin.
    place(QStringLiteral("Origen"), "RespoA", h.authoriser);
    v.set(QStringLiteral("CargoA_Origen"), h.cargoA);
    place(QStringLiteral("Origen"), "Rubro", Place{});
    place(QStringLiteral("Origen"), "SRubro", Place{});
    return v;
}

print::Variables documentVariables(const shell::Session& s, const Header& h,
                                   const catalogs::FooterVariables& footer) {
    print::Variables v;
    for (const auto& [name, value] : shell::sessionDiario(s)) v.set(name, value);
    v.merge(headerVariables(h));
    for (const auto& [name, text] : footer) v.set(name, text);
    return v;
}

}  // namespace transfers
