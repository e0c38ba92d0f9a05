/*
 * Builds repeatable benchmark input: two generators make lists of texts, and a third function
 * writes such a list into a table. Each generator seeds its own std::mt19937, whose sequence the
 * C++ standard fixes, and takes plain remainders of it, so no library-specific distribution
 * affects the result. Changing the list entries or the order of the draws changes the texts a seed
 * gives.
 */
#include "FactorTexts.h"

#include "table/core/FactorTable.h"

#include <iterator>
#include <random>

namespace zw::bench {

std::vector<std::string> factorDescriptions(int count, unsigned seed)
{
    static const char *const Openings[] = {
        "Schulung der",           "Kosten für",  "Kosten für die", "Umstellung der",
        "Abhängigkeit von",       "Weniger",     "Mehr",           "Höhere",
        "Bessere Auslastung der", "Aufwand für",
    };
    static const char *const Subjects[] = {
        "Mitarbeiter",       "Wartung",      "Lizenzen",
        "Fertigung",         "Lieferanten",  "Abläufe im Versand",
        "Anlage in Halle 3", "Kunden",       "Schichtplanung",
        "Qualitätsprüfung",  "IT-Abteilung", "Ersatzteile",
        "Lagerflächen",      "Außendienst",  "Energie",
    };
    static const char *const Details[] = {
        "im ersten Jahr", "während der Umstellung", "nach der Einführung",
        "je Quartal",     "in allen Werken",        "für \"Projekt Nord\"",
        "ab 2027",        "laut Angebot <B>",       "bei Vollauslastung",
        "& Folgekosten",  "im Zweischichtbetrieb",  "",
    };
    std::mt19937 rng(seed);
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (std::string &text : texts) {
        text = Openings[rng() % std::size(Openings)];
        text += ' ';
        text += Subjects[rng() % std::size(Subjects)];
        const char *detail = Details[rng() % std::size(Details)];
        // The empty detail uses up a draw like the others but must not leave a trailing blank.
        if (*detail) {
            text += ' ';
            text += detail;
        }
        // About one text in three gets a number from 1 to 999, and only then is a further draw
        // made.
        if (rng() % 3 == 0)
            text += " (" + std::to_string(1 + rng() % 999) + ")";
    }
    return texts;
}

std::vector<std::string> randomTexts(int count, unsigned seed)
{
    static const char *const Pieces[] = {"a", "e", "n", "r", "s", "t", "K",      "M",    "W",   "ä",
                                         "Ö", "ß", " ", "1", "9", "-", "Kosten", "zeit", "Lärm"};
    std::mt19937 rng(seed);
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (std::string &text : texts) {
        // Counts pieces, not bytes: sixteen times "Kosten" makes 96 bytes.
        const int length = 1 + int(rng() % 16);
        for (int i = 0; i < length; ++i)
            text += Pieces[rng() % std::size(Pieces)];
    }
    return texts;
}

void fillFactorTable(FactorTable &table, const std::vector<std::string> &descriptions)
{
    const int rows = int(descriptions.size());
    // Declared before the rows are added, so it stays open over the growth and every cell until
    // the function returns.
    FactorTable::UpdateBracket bracket(table);
    table.ensureRowCount(rows + 1);
    // Row 1 takes descriptions[0]; row 6 gets "contra" and strength 1, as 6 % 6 is 0.
    for (int r = 1; r <= rows; ++r) {
        table.setCell(NumberColumn, r, std::to_string(r));
        table.setCell(DescriptionColumn, r, descriptions[std::size_t(r - 1)]);
        table.setCell(DirectionColumn, r, r % 3 ? "pro" : "contra");
        table.setCell(StrengthColumn, r, std::to_string(1 + r % 6));
    }
}

} // namespace zw::bench
