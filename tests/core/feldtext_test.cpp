#include <kelvaro/feldtext.h>
#include <kelvaro/importer.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kelvaro;

// Text assigned from a string is the field's own: it outlives the string, and so does a copy
// of the field; a moved-from field is empty.
TEST(Feldtext, ZugewiesenerTextIstEigen) {
    Feldtext a;
    EXPECT_TRUE(a.empty());
    {
        std::string s = "Müller, Jürgen – eine längere Zeile";
        a = s;
        s.assign(s.size(), 'x');
    }
    EXPECT_EQ(a, "Müller, Jürgen – eine längere Zeile");
    Feldtext b = a;
    EXPECT_NE(b.data(), a.data());
    a = "neu";
    EXPECT_EQ(b, "Müller, Jürgen – eine längere Zeile");
    Feldtext c = std::move(b);
    EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): a moved-from field is empty
    EXPECT_EQ(c, "Müller, Jürgen – eine längere Zeile");
    const Feldtext& selbst = c;  // assigned to itself through a reference, as a sort may do
    c = selbst;
    EXPECT_EQ(c, "Müller, Jürgen – eine längere Zeile");
    c = std::string();
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(Feldtext(std::string_view("VO4711")).str(), "VO4711");
    EXPECT_LT(Feldtext(std::string_view("A")), Feldtext(std::string_view("B")));
}

// Texts kept in a store keep their place while the store lives: through thousands of texts
// (many blocks), a text larger than any block, moving the store, and one store taking over
// another's texts.
TEST(TextLager, PlaetzeBleibenBeimWachsenUndVerschieben) {
    TextLager lager;
    std::vector<Feldtext> texte;
    std::vector<std::string> erwartet;
    for (int i = 0; i < 40000; ++i) {
        erwartet.push_back("Zeile " + std::to_string(i) +
                           std::string(static_cast<std::size_t>(i % 97), 'x'));
        texte.push_back(lager.behalten(erwartet.back()));
    }
    erwartet.emplace_back(9u << 20, 'g');  // larger than the largest block
    texte.push_back(lager.behalten(erwartet.back()));
    texte.push_back(lager.behalten("kurz"));
    erwartet.emplace_back("kurz");
    EXPECT_TRUE(lager.behalten("").empty());

    TextLager verschoben = std::move(lager);
    TextLager anderes;
    Feldtext dort = anderes.behalten("aus dem anderen Lager");
    verschoben.uebernehmen(std::move(anderes));
    // Both stores go on handing out room; the moved-from and the emptied one as new stores.
    Feldtext danach = verschoben.behalten("danach");
    Feldtext neu = lager.behalten("im alten, neu begonnen");
    Feldtext neu_anderes = anderes.behalten("im anderen, neu begonnen");

    for (std::size_t i = 0; i < erwartet.size(); ++i) ASSERT_EQ(texte[i], erwartet[i]) << i;
    EXPECT_EQ(dort, "aus dem anderen Lager");
    EXPECT_EQ(danach, "danach");
    EXPECT_EQ(neu, "im alten, neu begonnen");
    EXPECT_EQ(neu_anderes, "im anderen, neu begonnen");
    // A copy of a kept text is the copy's own; a moved one still looks into the store.
    Feldtext kopie = texte[5];
    EXPECT_NE(kopie.data(), texte[5].data());
    const char* ort = texte[6].data();
    Feldtext bewegt = std::move(texte[6]);
    EXPECT_EQ(bewegt.data(), ort);
    EXPECT_EQ(bewegt, erwartet[6]);
}

// Positions read from a file keep their texts however they are taken from the result: the
// result moved (a vector of results growing), its positions moved out of a result that is gone,
// one position copied out.
TEST(Positionen, TexteBleibenBeiDenPositionen) {
    auto ergebnis = [](int i) {
        ImportErgebnis e;
        Position& p = e.positionen.emplace_back();
        p.kennung = e.positionen.texte().behalten("VO" + std::to_string(i));
        p.name = "Kunde " + std::to_string(i);
        return e;
    };
    std::vector<ImportErgebnis> ergebnisse;
    for (int i = 0; i < 20; ++i) ergebnisse.push_back(ergebnis(i));
    Positionen herausgenommen = ergebnis(20).positionen;
    Position kopie = ergebnis(21).positionen.front();
    Positionen kopiert;
    {
        const ImportErgebnis e = ergebnis(22);
        kopiert = e.positionen;
    }
    // Overwrite what the gone results held.
    std::vector<std::string> anderes(200, std::string(64, '#'));

    for (int i = 0; i < 20; ++i) {
        const Position& p = ergebnisse[static_cast<std::size_t>(i)].positionen.front();
        EXPECT_EQ(p.kennung, "VO" + std::to_string(i));
        EXPECT_EQ(p.name, "Kunde " + std::to_string(i));
        EXPECT_EQ(roh_json(p), "{}");
    }
    EXPECT_EQ(herausgenommen.front().kennung, "VO20");
    EXPECT_EQ(kopie.kennung, "VO21");
    EXPECT_EQ(kopiert.front().kennung, "VO22");
    EXPECT_EQ(roh_json(kopie), "{}");
}

// A copied list has every field of every position, its texts in the copy's own store.
TEST(Positionen, KopieHatJedesFeld) {
    Positionen liste;
    for (int i = 0; i < 3; ++i) {
        Position& p = liste.emplace_back();
        std::string text = std::to_string(i) + ":";
        for (Feldtext* f : {&p.anbieter, &p.zeitraum, &p.provisionsart, &p.kennung, &p.rufnummer,
                            &p.imei, &p.geraet, &p.vorname, &p.name, &p.tarif, &p.netz, &p.dienst,
                            &p.aktionscode, &p.quelle, &p.roh})
            *f = liste.texte().behalten(text += 'x');
        p.datum = Datum{std::chrono::year{2026}, std::chrono::month{12},
                        std::chrono::day{1u + static_cast<unsigned>(i)}};
        p.betrag_cent = -1234 + i;
    }
    liste[1].datum.reset();

    const Positionen kopie = liste;
    ASSERT_EQ(kopie.size(), liste.size());
    for (std::size_t i = 0; i < liste.size(); ++i) {
        const Position& a = liste[i];
        const Position& b = kopie[i];
        for (auto feld :
             {&Position::anbieter, &Position::zeitraum, &Position::provisionsart,
              &Position::kennung, &Position::rufnummer, &Position::imei, &Position::geraet,
              &Position::vorname, &Position::name, &Position::tarif, &Position::netz,
              &Position::dienst, &Position::aktionscode, &Position::quelle, &Position::roh}) {
            EXPECT_EQ(b.*feld, a.*feld) << i;
            EXPECT_NE((b.*feld).data(), (a.*feld).data()) << i;
        }
        EXPECT_EQ(b.datum, a.datum) << i;
        EXPECT_EQ(b.betrag_cent, a.betrag_cent) << i;
    }
}
