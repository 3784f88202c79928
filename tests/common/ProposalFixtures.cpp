/*
 * Holds a list of text files together with the header flag, delimiter, per-column field types and
 * data row count that the wizard is expected to propose for each. Most contents are literal
 * strings. Two are generated: one changes type only deep in the file, and one becomes unambiguous
 * only after its first dozen rows. ProposalFixtures builds the list once and hands out a reference
 * to it.
 */
#include "common/ProposalFixtures.h"

namespace tabulon::test {

namespace {

// Whole numbers up to line 1,001, then one value with a decimal comma, as in a
// public list of country codes with rates: only a read past the first rows sees it.
std::string TurnsFractionalLate() {
  std::string s = "code;country;rate\n";
  // This gives 1200 data rows with codes 101 to 1300, which matches the DataRows of 1200 in the
  // list.
  for (int i = 1; i <= 1200; ++i) {
    // Row i = 1001 gets "2,2". Every other row gets i % 7; for example, i = 8 gives "1".
    std::string rate = i == 1001 ? "2,2" : std::to_string(i % 7);
    s += std::to_string(100 + i) + ";Land " + std::to_string(i) + ";" + rate + "\n";
  }
  return s;
}

// Days that read either way on the first dozen lines; "13/02/2020" later
// settles the layout as dd/mm/yyyy.
std::string AmbiguousDatesFirst() {
  std::string s = "id,booked\n";
  // Days below 10 are zero-padded, so day 3 gives "3,03/02/2020". Every day up to 12 is also a
  // valid month.
  for (int day = 1; day <= 12; ++day) s += std::to_string(day) + "," + (day < 10 ? "0" : "") + std::to_string(day) + "/02/2020\n";
  // Adds rows 13 and 14, making 14 data rows. "13/02" can only be day/month.
  s += "13,13/02/2020\n14,28/02/2020\n";
  return s;
}

}  // namespace

const std::vector<TProposalFixture>& ProposalFixtures() {
  // A function-local static, built on the first call. The reference returned stays valid for the
  // rest of the run.
  static const std::vector<TProposalFixture> fixtures = {
      {"bank_export.csv",
       "Buchungstag;Wertstellung;Umsatzart;Buchungstext;Betrag (\xE2\x82\xAC);IBAN Kontoinhaber\n"
       "30.01.2024;30.01.2024;Lastschrift;Stadtwerke Abschlag;-10,7;DE02120300000000202051\n"
       "29.01.2024;29.01.2024;Gutschrift;Gehalt Januar;2.345,67;DE02120300000000202051\n"
       "28.01.2024;29.01.2024;Kartenzahlung;Supermarkt;-1.234,56;DE02120300000000202051\n"
       "27.01.2024;27.01.2024;Dauerauftrag;Miete;-850;DE02120300000000202051\n",
       true, U';', {"ftDateTime", "ftDateTime", "ftString", "ftString", "ftFloat", "ftString"}, 4},
      {"payments.csv",
       "Datum;Empf\xC3\xA4nger;Betrag\n"
       "15.03.2024;B\xC3\xA4" "ckerei M\xC3\xBCller;-3,50\n"
       "16.03.2024;Stadtwerke;-61,20\n"
       "18.03.2024;Arbeitgeber GmbH;2.100,00\n",
       true, U';', {"ftDateTime", "ftString", "ftFloat"}, 3},
      {"abc.csv", "a,b,c\n1,2,3\n4,5,6\n", true, U',', {"ftInteger", "ftInteger", "ftInteger"}, 2},
      {"postal_codes.csv",
       "plz,ort,einwohner\n10115,Berlin,3755251\n80331,M\xC3\xBCnchen,1512491\n01067,Dresden,563311\n"
       "04109,Leipzig,616093\n",
       true, U',', {"ftString", "ftString", "ftInteger"}, 4},
      {"country_rates.csv", TurnsFractionalLate(), true, U';', {"ftInteger", "ftString", "ftFloat"}, 1200},
      {"capitals_header.csv",
       "Land;Hauptstadt;Kontinent\nDeutschland;Berlin;Europa\nFrankreich;Paris;Europa\nJapan;Tokio;Asien\n",
       true, U';', {"ftString", "ftString", "ftString"}, 3},
      {"capitals_no_header.csv",
       "Deutschland;Berlin;Europa\nFrankreich;Paris;Europa\nJapan;Tokio;Asien\nSpanien;Madrid;Europa\n",
       false, U';', {"ftString", "ftString", "ftString"}, 4},
      {"two_date_layouts.csv",
       "id,when,note\n1,2024-03-15,first\n2,15.03.2024,second\n3,2024-03-16,third\n",
       true, U',', {"ftInteger", "ftString", "ftString"}, 3},
      {"ambiguous_dates.csv", AmbiguousDatesFirst(), true, U',', {"ftInteger", "ftDateTime"}, 14},
  };
  return fixtures;
}

}  // namespace tabulon::test
