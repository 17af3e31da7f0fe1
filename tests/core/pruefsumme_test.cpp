// Digests against the published test vectors (FIPS 180), through the same object used again: on
// Windows these run through the system's CNG, elsewhere through OpenSSL.
#include <kelvaro/pruefsumme.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using kelvaro::Pruefsumme;

struct Fall {
    Pruefsumme::Verfahren verfahren;
    std::string eingabe;
    std::string digest;
};

TEST(Pruefsumme, BekannteWerteAuchMitDemselbenObjekt) {
    const std::string lang(1000000, 'a');
    const Fall faelle[] = {
        {Pruefsumme::Verfahren::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {Pruefsumme::Verfahren::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {Pruefsumme::Verfahren::sha1, lang, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {Pruefsumme::Verfahren::sha256, "",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Pruefsumme::Verfahren::sha256, "abc",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Pruefsumme::Verfahren::sha256, lang,
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (auto verfahren : {Pruefsumme::Verfahren::sha1, Pruefsumme::Verfahren::sha256}) {
        Pruefsumme p(verfahren);
        for (const auto& f : faelle) {
            if (f.verfahren != verfahren) continue;
            p.hinzu(f.eingabe);
            EXPECT_EQ(p.hex(), f.digest) << f.eingabe.substr(0, 10);
        }
    }
}

TEST(Pruefsumme, StueckweiseWieAmStueck) {
    // "abc" in three pieces, one of them empty, gives the digest of "abc".
    Pruefsumme p(Pruefsumme::Verfahren::sha256);
    p.hinzu("a");
    p.hinzu("");
    p.hinzu("bc");
    EXPECT_EQ(p.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
