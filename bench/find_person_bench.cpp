// FindPerson over pages of the size the fetcher returns at most (1.5 MB): a
// business site's home, about, team and contact pages as page builders write
// them, and a page with a large JSON-LD block. Each page on its own, and the
// five as one site visit; throughput in MB/s. Goal: 30 MB/s or better.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "page_text.h"
#include "person/find_person.h"
#include "person/page_lines.h"

namespace pemberlox {
namespace {

// 1500 x 1024 bytes. Each builder cuts its page to exactly this length, so the five pages together
// make a site visit of 7,680,000 bytes.
constexpr size_t kPageBytes = 1'536'000;
// The trailing slash matters: pages() forms the other addresses by appending paths such as "team/"
// straight to it.
constexpr const char* kSite = "https://www.lopezplumbing.com/";

// "Owner" sits among the filler words, so random sentences can carry the title with no name beside
// it.
const char* const kWords[] = {"plumbing", "service", "Austin", "quality", "team",     "our",
                              "the",      "and",     "homes",  "water",   "heater",   "since",
                              "1998",     "call",    "today",  "free",    "estimate", "reliable",
                              "licensed", "with",    "care",   "drain",   "repair",   "Owner"};
// 14 first names by 14 last names give 196 pairs. One of them is the name the pages state as
// owner, so a random person can coincide with it.
const char* const kFirst[] = {"Maria", "Ana",   "John",  "David",   "Linda", "James", "Rosa",
                              "Kevin", "Emily", "Brian", "Jessica", "Eva",   "Mark",  "Sofia"};
const char* const kLast[] = {"Lopez", "Ruiz",  "Smith",  "Nguyen", "Patel", "Johnson", "Garcia",
                             "Kim",   "Brown", "Miller", "Davis",  "Diaz",  "Wilson",  "Vega"};
// None of these is an owner's or founder's title, which keeps staff drawn from here distinct from
// the owner a page states.
const char* const kRoles[] = {"Lead Technician", "Office Manager",    "Plumber",
                              "Apprentice",      "Service Manager",   "Dispatcher",
                              "Estimator",       "Customer Care Lead"};

std::string sentence(std::mt19937& rng, int n) {
  return randomSentence(rng, kWords, n);
}

std::string person(std::mt19937& rng) {
  return std::string(kFirst[rng() % std::size(kFirst)]) + " " + kLast[rng() % std::size(kLast)];
}

// Head of a page-builder page: style rules and an inline JSON state blob,
// together about 40 % of the bytes, as such sites ship them.
std::string head(std::mt19937& rng, size_t size, const std::string& title) {
  // `size` is the target length of the whole page, not of the head; both loops below take their
  // share from it.
  std::string page = "<!DOCTYPE html><html lang=\"en-US\"><head><meta charset=\"UTF-8\"><title>" +
                     title +
                     " | Lopez Plumbing &amp; Heating</title><link rel=\"stylesheet\" "
                     "href=\"/wp-content/themes/astra/style.min.css?ver=4.1\"><style>";
  // For a page of 1,536,000 bytes the rules stop at the first one that brings the text to 76,800
  // bytes.
  while (page.size() < size / 20) {
    const std::string id = hexId(rng);
    page += ".elementor-element-" + id +
            " .elementor-heading-title{color:#1d3557;font-size:" + std::to_string(12 + rng() % 30) +
            "px}.elementor-element-" + id + ">.elementor-widget-container{margin:0 0 " +
            std::to_string(rng() % 40) + "px 0}\n";
  }
  page += "</style><script>window.__INITIAL_STATE__={\"pages\":[";
  // Runs on to 614,400 bytes for a full page, counted from the page's start. The names marked
  // "Owner" here are script data, not text a visitor sees.
  while (page.size() < size * 2 / 5) {
    const std::string id = hexId(rng);
    page += "{\"id\":\"" + id + "\",\"title\":\"" + sentence(rng, 3) + "\",\"author\":\"" +
            person(rng) + ", Owner\",\"text\":\"" + sentence(rng, 12) + "\"},";
  }
  // Every entry above ends in a comma, so an empty object has to follow before the list can close.
  page +=
      "{}]};</script></head><body class=\"page elementor-default\"><header><nav><ul>"
      "<li><a href=\"/\">Home</a></li><li><a href=\"/about-us/\">About Us</a></li>"
      "<li><a href=\"/team/\">Our Team</a></li><li><a href=\"/contact/\">Contact</a></li>"
      "</ul></nav></header>\n";
  return page;
}

// The caller's `inner` is built before this body runs, so its random draws come before the one for
// the id. Reordering draws changes the rest of the page.
std::string widget(std::mt19937& rng, const std::string& inner) {
  const std::string id = hexId(rng);
  return "<div class=\"elementor-element elementor-element-" + id +
         " elementor-widget\" data-id=\"" + id + "\"><div class=\"elementor-widget-container\">" +
         inner + "</div></div>\n";
}

const char* const kIcon =
    "<svg aria-hidden=\"true\" class=\"e-font-icon-svg\" viewBox=\"0 0 512 512\"><path d=\"M173.9 "
    "439.4l-166.4-166.4c-10-10-10-26.2 0-36.2l36.2-36.2c10-10 26.2-10 36.2 0L192 312.7 432.1 "
    "72.6c10-10 26.2-10 36.2 0l36.2 36.2c10 10 10 26.2 0 36.2l-294.4 294.4c-10 10-26.2 10-36.2 "
    "0z\"></path></svg>";

// Brings a page to exactly `size` bytes. Callers loop until the page is at least that long, so the
// first cut shortens and never pads with zero bytes; `size` must be at least 40, or the unsigned
// subtraction wraps.
std::string finish(std::string page, size_t size) {
  // The cut falls wherever it lands, possibly inside a tag or an entity.
  page.resize(size - 40);
  page += "</div><footer>&copy; 2024</footer></body></html>";
  // Fixes the final length whatever the length of the closing markup.
  page.resize(size);
  return page;
}

std::string homePage(size_t size) {
  // Each builder has its own fixed seed, so a page does not depend on which others were built, and
  // repeated runs of one binary measure the same text.
  std::mt19937 rng(1);
  std::string page = head(rng, size, "Home");
  // The real owner statement comes once, right after the head, so everything below it is text to
  // search through without a better answer.
  page += widget(rng,
                 "<h1>Austin's trusted plumbers</h1><p>Owned and operated by Maria Lopez "
                 "since 1990.</p>");
  for (int i = 0; page.size() < size; ++i) {
    page += widget(rng, "<h2>" + sentence(rng, 4) + "</h2>" + kIcon + "<p>" + sentence(rng, 40) +
                            "&nbsp;<strong>" + sentence(rng, 3) + "</strong></p>");
    // After widgets 0, 6, 12 and so on comes a customer's quote, signed by the owner of a
    // different business: a name and title that do not belong to this site.
    if (i % 6 == 0) {
      page += "<div class=\"elementor-testimonial-wrapper\"><div class=\"text\">&ldquo;" +
              sentence(rng, 20) + "&rdquo;</div></div><cite>&mdash; " + person(rng) +
              ", Owner of Acme Bakery</cite>\n";
    }
  }
  return finish(page, size);
}

std::string aboutPage(size_t size) {
  std::mt19937 rng(2);
  std::string page = head(rng, size, "About Us");
  // Two forms of the same fact: "Founded by" inside running text, and a heading with name and
  // title side by side.
  page += widget(rng,
                 "<h1>Our Story</h1><p>Founded by Maria Lopez in 2009, Lopez Plumbing has "
                 "grown into a team of twelve.</p><h3>Meet Maria Lopez, Owner</h3>");
  for (int i = 0; page.size() < size; ++i) {
    page += widget(rng, "<h2>" + sentence(rng, 3) + "</h2><p>" + sentence(rng, 55) + "</p><p>" +
                            sentence(rng, 35) + "</p>");
    // Quotes after widgets 0, 9, 18 and so on are signed by a random "CEO" with no business named.
    if (i % 9 == 0) {
      page += "<blockquote><p>" + sentence(rng, 25) + "</p><footer>" + person(rng) +
              ", CEO</footer></blockquote>\n";
    }
  }
  return finish(page, size);
}

std::string teamPage(size_t size) {
  std::mt19937 rng(3);
  std::string page = head(rng, size, "Our Team");
  // Name and title stand in separate elements here, so they are only linked by being neighbours.
  // The members that follow have the same shape but other roles.
  page += widget(rng, "<div class=\"team-member\"><h3>Maria Lopez</h3><p>Owner</p></div>");
  for (int i = 0; page.size() < size; ++i) {
    page += widget(rng, "<div class=\"team-member\"><img src=\"/img/t" + std::to_string(i) +
                            ".jpg\" alt=\"\"><h3>" + person(rng) + "</h3><p class=\"role\">" +
                            kRoles[rng() % std::size(kRoles)] + "</p><p>" + sentence(rng, 18) +
                            "</p></div>");
  }
  return finish(page, size);
}

std::string contactPage(size_t size) {
  std::mt19937 rng(4);
  std::string page = head(rng, size, "Contact");
  // The visible text states no owner, only a random office manager in each widget; the street
  // number climbs from 100 to keep the blocks different.
  for (int i = 0; page.size() < size; ++i) {
    page += widget(
        rng, "<h2>Visit us</h2><p>" + std::to_string(100 + i) +
                 " Main St, Suite 2, Austin, TX 78701</p><table><tr><th>Monday</th><td>8:00 am"
                 " &ndash; 6:00 pm</td></tr><tr><th>Saturday</th><td>Closed</td></tr></table>"
                 "<form action=\"/contact\" method=\"post\"><label for=\"n\">Name</label>"
                 "<input id=\"n\" name=\"name\" type=\"text\"><label>Email</label><input "
                 "name=\"email\" type=\"email\"><textarea name=\"msg\"></textarea><button>Send"
                 "</button></form><p>Questions? Ask " +
                 person(rng) +
                 ", Office Manager, at office@lopezplumbing.com or call (512) 555-0147.</p>" +
                 kIcon);
  }
  return finish(page, size);
}

// A shop-like page whose JSON-LD carries a whole catalogue: products with
// offers, reviews with authors, and the business with its founder.
std::string jsonLDPage(size_t size) {
  std::mt19937 rng(5);
  std::string page =
      "<!DOCTYPE html><html><head><title>Shop</title><script type=\"application/ld+json\">"
      "{\"@context\":\"https://schema.org\",\"@graph\":[{\"@type\":\"Plumber\",\"name\":"
      "\"Lopez Plumbing\",\"founder\":{\"@type\":\"Person\",\"name\":\"Maria Lopez\"},"
      "\"employee\":[";
  for (int i = 0; i < 40; ++i) {
    // The std::string wrapper is needed: without it the conditional yields a plain pointer, which
    // cannot be added to a literal. The first entry gets no comma.
    page += std::string(i ? "," : "") + "{\"@type\":\"Person\",\"name\":\"" + person(rng) +
            "\",\"jobTitle\":\"" + kRoles[rng() % std::size(kRoles)] + "\"}";
  }
  // Closes the employee list and the business object, but leaves "@graph" open for the products.
  page += "]}";
  // Products fill the block to 921,600 bytes of a full page. Each starts with a comma because the
  // business precedes it, and its review author is a Person without a job title.
  while (page.size() < size * 3 / 5) {
    page += ",{\"@type\":\"Product\",\"name\":\"" + sentence(rng, 3) + "\",\"sku\":\"" +
            hexId(rng) + "\",\"offers\":{\"@type\":\"Offer\",\"price\":\"" +
            std::to_string(rng() % 500) +
            ".00\",\"priceCurrency\":\"USD\",\"seller\":{\"@type\":"
            "\"Organization\",\"name\":\"Lopez Plumbing\"}},\"review\":[{\"@type\":\"Review\","
            "\"author\":{\"@type\":\"Person\",\"name\":\"" +
            person(rng) + "\"},\"reviewBody\":\"" + sentence(rng, 15) +
            "\"}],\"brand\":{\"@type\":\"Brand\",\"name\":\"" + sentence(rng, 1) + "\"}}";
  }
  // The JSON is complete here, well before the length at which finish() cuts, so the cut lands in
  // the product markup below, which names nobody.
  page += "]}</script></head><body>";
  for (int i = 0; page.size() < size; ++i) {
    page += "<div class=\"product\"><h2>" + sentence(rng, 3) + "</h2><p>" + sentence(rng, 30) +
            "</p><span class=\"price\">$" + std::to_string(rng() % 500) + ".00</span></div>\n";
  }
  return finish(page, size);
}

const std::vector<sitePage>& pages() {
  // Built once, on the first call, which the benchmarks make before their timed loops. The order
  // is fixed by the benchmark arguments: 0 home, 1 about, 2 team, 3 contact, 4 shop.
  static const std::vector<sitePage> p = {
      {kSite, homePage(kPageBytes)},
      {std::string(kSite) + "about-us/", aboutPage(kPageBytes)},
      {std::string(kSite) + "team/", teamPage(kPageBytes)},
      {std::string(kSite) + "contact/", contactPage(kPageBytes)},
      {std::string(kSite) + "shop/", jsonLDPage(kPageBytes)},
  };
  return p;
}

void run(benchmark::State& state, const std::vector<sitePage>& visit) {
  const std::vector<std::string> emails = {"office@lopezplumbing.com", "maria@lopezplumbing.com"};
  size_t bytes = 0;
  for (const sitePage& p : visit) bytes += p.body.size();
  // Every page names someone; a run that finds nobody measures a broken path.
  if (!FindPerson("Lopez Plumbing & Heating LLC", kSite, emails, visit)) {
    state.SkipWithError("no person found");
    return;
  }
  for (auto _ : state) {
    auto person = FindPerson("Lopez Plumbing & Heating LLC", kSite, emails, visit);
    benchmark::DoNotOptimize(person);
  }
  // Total over all iterations, from which the library derives its own bytes-per-second figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  // The library multiplies this per-iteration value by the iterations and divides by the time, in
  // units of 1e6 bytes: a 1.536 MB page taking 51.2 ms shows as 30 MB/s.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FindPersonPage(benchmark::State& state) {
  const sitePage& p = pages()[state.range(0)];
  state.SetLabel(p.url);
  // Copies the page into a one-element visit before timing starts.
  run(state, {p});
}
// Both ends are included, giving one benchmark per entry of pages(); a page added there needs a
// wider range here and below.
BENCHMARK(BM_FindPersonPage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_FindPersonSiteVisit(benchmark::State& state) {
  run(state, pages());
}
BENCHMARK(BM_FindPersonSiteVisit)->Unit(benchmark::kMillisecond);

// The visible-text pass alone, for telling it from the statement search.
void BM_PageLines(benchmark::State& state) {
  // Takes the same page index as BM_FindPersonPage, so the two times can be compared page by page.
  const sitePage& p = pages()[state.range(0)];
  for (auto _ : state) {
    auto lines = pageLines(p.body);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.body.size()));
}
BENCHMARK(BM_PageLines)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pemberlox

BENCHMARK_MAIN();
