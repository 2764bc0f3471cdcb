/*
 * Checks the normalised texts and the duplicate keys built from them, mostly by tables of inputs
 * and expected results. The first tests pin down the phone, name and address forms one at a time.
 * The later ones fill in a Lead and compare its whole key list, so a surplus or misplaced key
 * fails just as a missing one does. SCOPED_TRACE puts the table row's input into a failure
 * message.
 */
#include "store/dedupe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The limits are counted in digits, not characters: the +44 number has 12 digits, 442079460958,
// and keeps the last ten, while the blanks, brackets and signs never count.
TEST(NormPhone, DigitsOfOneNumberWhateverTheWriting) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"(512) 555-0147", "5125550147"},
      {"+1 512-555-0147", "5125550147"},  // country code 1 falls away
      {"512.555.0147", "5125550147"},
      {"555-0147", "5550147"},             // 7 digits: kept
      {"555-014", ""},                     // 6 digits: no number
      {"+44 20 7946 0958", "2079460958"},  // longer than 10: the last 10
      {"ext. ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normPhone(c.in), c.want);
  }
}

// Words are split first, compared with the stop words next and joined last. "Joe's" therefore
// becomes "joe" and "s" and comes out as "joes", and "Café Olé" loses its accented letters and
// joins "caf" and "ol".
TEST(NormName, StopWordsAndSeparatorsFallAway) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"The Plumbing Company", "plumbing"},
      {"LLC", ""},
      {"Joe's Plumbing & Heating, LLC", "joesplumbingheating"},
      {"JOE'S PLUMBING AND HEATING INC.", "joesplumbingheating"},
      {"Cleaning Services Co", "cleaning"},
      // Stop words go only as whole words.
      {"Theodore Costco Incline", "theodorecostcoincline"},
      // Letters outside a-z separate words.
      {"Café Olé", "cafol"},
      {"Plumbers #1", "plumbers1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normName(c.in), c.want);
  }
}

// Place reads the address from the front, city from the back. In the Springfield row "usa",
// "IL60601" and the empty part are passed over in turn before the city is found. A British
// postcode is not recognised and stays in the city text, and an address of one part can serve as
// both place and city.
TEST(NormAddress, PlaceIsTheFirstPartAndCityTheLastThatNamesOne) {
  struct Case {
    std::string in, place, city;
  } cases[] = {
      {"Austin, TX", "austin", "austin"},
      {"TX 78701", "tx78701", ""},
      {"123 Main St, Austin, TX 78701, USA", "123mainst", "austin"},
      {"123 Main St., Austin, TX 78701", "123mainst", "austin"},
      {"12 High St, Leeds LS1 4DY", "12highst", "leedsls14dy"},
      {"9 Kalakaua Ave, Honolulu, HI 96815-1234, United States", "9kalakauaave", "honolulu"},
      {"1 Elm St,  Springfield ,, IL60601 , usa", "1elmst", "springfield"},
      // A part beginning with five digits is a ZIP code, whatever follows.
      {"Hauptstr. 5, 10115 Berlin", "hauptstr5", "hauptstr5"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normPlace(c.in), c.place);
    EXPECT_EQ(normCity(c.in), c.city);
  }
}

TEST(DedupeKeys, AllSevenInOrder) {
  Lead l;
  l.placeId = "ChIJ_Ab";
  l.cid = "1234567890";
  l.osmId = "node/42";
  l.phone = "+1 (512) 555-0147";
  l.website = "https://www.JoesPlumbing.com:8443/contact?x=1";
  l.name = "Joe's Plumbing, LLC";
  l.address = "123 Main St, Austin, TX 78701, USA";
  EXPECT_THAT(DedupeKeys(l), ElementsAre("pid:ChIJ_Ab", "cid:1234567890", "osm:node/42",
                                         "tel:5125550147", "web:joesplumbing.com",
                                         "na:joesplumbing|123mainst", "nc:joesplumbing|austin"));
}

// Only the website is set, so the web key is the only key that can appear.
TEST(DedupeKeys, WebKeyComparesHostsAndSkipsSharedOnes) {
  struct Case {
    std::string website, want;  // want: the "web:" key, or "" for none
  } cases[] = {
      {"https://www.JoesPlumbing.com:8443/contact", "web:joesplumbing.com"},
      {"joesplumbing.com", "web:joesplumbing.com"},
      {"WWW.JoesPlumbing.com", "web:www.joesplumbing.com"},  // only a lower-case www. goes
      {"https://www.facebook.com/joesplumbing", ""},
      {"https://joes-plumbing.business.site/", ""},
      {"https://sites.google.com/view/joes", ""},
      {"https://joes.square.site", ""},
      {"https://linktr.ee/joes", ""},
      // a label from a spreadsheet's web site cell is no host of a site
      {"Home", ""},
      {"http://work/", ""},
      {"localhost:8080", ""},
      {"http://[2001:DB8::1]:8080/", "web:2001:db8::1"},
      {"http://192.168.1.20/shop", "web:192.168.1.20"},
      {"http://", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.website);
    Lead l;
    l.website = c.website;
    const std::vector<std::string> keys = DedupeKeys(l);
    // An empty want stands for no key at all; ElementsAre with an empty text would instead demand
    // one key that is empty.
    if (c.want.empty()) {
      EXPECT_THAT(keys, IsEmpty());
    } else {
      EXPECT_THAT(keys, ElementsAre(c.want));
    }
  }
}

// The two name keys come and go separately: "TX 78701" has a first part but no city, so only "na:"
// appears, and ", Austin" has an empty first part but a city, so only "nc:" does.
TEST(DedupeKeys, NameKeysNeedANameAndAnAddressPart) {
  struct Case {
    std::string name, address;
    std::vector<std::string> want;
  } cases[] = {
      {"LLC", "123 Main St, Austin, TX", {}},  // the name is all stop words
      {"Joe's", "TX 78701", {"na:joes|tx78701"}},
      {"Joe's", ", Austin", {"nc:joes|austin"}},
      {"Joe's", "", {}},
      {"", "123 Main St, Austin", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.address);
    Lead l;
    l.name = c.name;
    l.address = c.address;
    EXPECT_EQ(DedupeKeys(l), c.want);
  }
}

// Blanks and capitals survive, so identifiers differing only in these give different keys. The cid
// left unset adds none.
TEST(DedupeKeys, IdentifiersAreTakenExactly) {
  Lead l;
  l.placeId = " ChIJ ";
  l.osmId = "Way/7";
  EXPECT_THAT(DedupeKeys(l), ElementsAre("pid: ChIJ ", "osm:Way/7"));
}

// Runs of blanks and tabs count as one separator, and a query without words still gives the source
// and its colon.
TEST(QueryKey, SourceAndLowerCasedWords) {
  EXPECT_EQ(QueryKey("google", "  Plumbers   in\tAustin  "), "google:plumbers in austin");
  EXPECT_EQ(QueryKey("osm", "plumbers in austin"), "osm:plumbers in austin");
  EXPECT_EQ(QueryKey("osm", "   "), "osm:");
}

}  // namespace
}  // namespace pemberlox
