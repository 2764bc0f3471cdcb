// scanPage over pages of the size fetchPage returns at most: two realistic
// business pages of about 1.5 MB, and hostile pages (deep nesting, a tag that
// never closes, thousands of links, runs of address-like text) at three sizes
// each, whose throughput must stay flat as they grow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "base/url.h"
#include "enrich/scan_page.h"
#include "page_text.h"

namespace pemberlox {
namespace {

// Both business pages are cut to exactly this many bytes. HOSTILE divides it by 4 and 2, giving
// 384,000 and 768,000, so a new value should stay a multiple of 4.
constexpr size_t kPageBytes = 1'536'000;

// Passed on as an array, not a pointer, so that randomSentence can deduce its length. The words
// hold no "@" and no markup, so the filler adds no addresses or tags of its own.
const char* const kWords[] = {"cleaning", "service",  "Honolulu", "quality", "team",
                              "our",      "the",      "and",      "homes",   "offices",
                              "since",    "1998",     "call",     "today",   "free",
                              "estimate", "reliable", "staff",    "with",    "care"};

std::string sentence(std::mt19937& rng, int n) {
  return randomSentence(rng, kWords, n);
}

// A large business page as site builders write them: a head with style sheets
// and a big inline JSON state blob (about 40 % of the bytes), then page-builder
// markup (nested divs with long class lists, inline SVG icons, images with
// srcset, paragraphs), a few addresses in text, mailto links and obfuscated
// attributes, social links and a footer.
std::string builderPage(size_t size) {
  // The fixed seed gives a build the same page on every run, which keeps timings comparable. One
  // more draw from rng changes all text after it.
  std::mt19937 rng(42);
  std::string page =
      "<!DOCTYPE html><html lang=\"en-US\"><head><meta charset=\"UTF-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Aloha Cleaning &amp; Co. | Honolulu</title>"
      "<link rel=\"stylesheet\" href=\"/wp-content/themes/hello/style.min.css?ver=2.8.1\">"
      "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":"
      "\"LocalBusiness\",\"name\":\"Aloha Cleaning\",\"email\":\"info@alohacleaning.com\","
      "\"telephone\":\"+1-808-555-0100\"}</script><style>";
  // Style rules run until the page, head included, reaches 5 % of size: 76,800 of 1,536,000 bytes.
  // The test comes before each append, so the last rule may overshoot a little.
  while (page.size() < size / 20) {
    std::string id = hexId(rng);
    page += ".elementor-element-" + id +
            " .elementor-heading-title{color:#1d3557;font-size:" + std::to_string(12 + rng() % 30) +
            "px;line-height:1.4em}.elementor-element-" + id +
            ">.elementor-widget-container{margin:0 0 " + std::to_string(rng() % 40) + "px 0}\n";
  }
  page += "</style><script>window.__INITIAL_STATE__={\"site\":{\"pages\":[";
  // The JSON goes on from 5 % to 45 % of size, here 691,200 bytes, which is where its share of
  // about 40 % comes from.
  while (page.size() < size * 9 / 20) {
    std::string id = hexId(rng);
    page += "{\"id\":\"" + id + "\",\"title\":\"" + sentence(rng, 3) + "\",\"url\":\"/p/" + id +
            "\",\"image\":{\"uri\":\"https://static.example-cdn.com/media/" + id +
            "~mv2.jpg\",\"width\":1200,\"height\":800},\"text\":\"" + sentence(rng, 12) +
            "\",\"published\":true},";
  }
  // Each entry above ends in a comma, so the empty object is needed to keep the array valid JSON
  // before the brackets close.
  page +=
      "{}]}};</script></head><body class=\"home page-template-default elementor-default\">"
      "<header class=\"site-header\"><nav class=\"menu\"><ul>"
      "<li class=\"menu-item\"><a href=\"/\">Home</a></li>"
      "<li class=\"menu-item\"><a href=\"/services/\">Services</a></li>"
      "<li class=\"menu-item\"><a href=\"/about-us/\">About Us</a></li>"
      "<li class=\"menu-item\"><a href=\"/our-team/\">Our Team</a></li>"
      "<li class=\"menu-item\"><a href=\"/contact/#form\">Contact</a></li></ul></nav>"
      "<a href=\"https://www.facebook.com/sharer/sharer.php?u=x\">Share</a>"
      "<a href=\"https://www.facebook.com/AlohaCleaning?ref=hp\">Facebook</a>"
      "<a href=\"https://www.instagram.com/alohacleaning/\">Instagram</a></header>\n";
  int section = 0;
  while (page.size() < size) {
    ++section;
    std::string id = hexId(rng);
    page += "<div class=\"elementor-element elementor-element-" + id +
            " elementor-widget elementor-widget-text-editor\" data-id=\"" + id +
            "\" data-element_type=\"widget\" data-widget_type=\"text-editor.default\">"
            "<div class=\"elementor-widget-container\">";
    page += "<h2 class=\"elementor-heading-title elementor-size-default\">" + sentence(rng, 4) +
            "</h2><p>" + sentence(rng, 40) + "</p><p>" + sentence(rng, 30) +
            "&nbsp;&copy; <strong>" + sentence(rng, 3) + "</strong></p>";
    page +=
        "<svg aria-hidden=\"true\" class=\"e-font-icon-svg e-fas-check\" viewBox=\"0 0 512 "
        "512\" xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M173.898 439.404l-166.4-166.4c-"
        "9.997-9.997-9.997-26.206 0-36.204l36.203-36.204c9.997-9.998 26.207-9.998 36.204 0L192"
        " 312.69 432.095 72.596c9.997-9.997 26.207-9.997 36.204 0l36.203 36.204c9.997 9.997 "
        "9.997 26.206 0 36.204l-294.4 294.401c-9.998 9.997-26.207 9.997-36.204-.001z\"></path>"
        "</svg>";
    // The item links all differ, while the partner links cycle through seven hosts: section 8
    // gives item-8 and partner1.
    page += "<a href=\"/services/item-" + std::to_string(section) + "/\">" + sentence(rng, 3) +
            "</a> <a href=\"https://partner" + std::to_string(section % 7) +
            ".example.net/x?a=1&amp;b=2\" target=\"_blank\" rel=\"noopener\">" + sentence(rng, 2) +
            "</a>";
    // The "@2x.jpg" file name puts an "@" between address-like characters without being an e-mail
    // address.
    page += "<img width=\"800\" height=\"533\" src=\"/wp-content/uploads/2023/05/photo-" + id +
            ".jpg\" class=\"attachment-large size-large wp-image-" + std::to_string(section) +
            "\" alt=\"" + sentence(rng, 3) + "\" srcset=\"/wp-content/uploads/2023/05/photo-" + id +
            "-300x200.jpg 300w, /wp-content/uploads/2023/05/photo-" + id +
            "@2x.jpg 1600w\" sizes=\"(max-width: 800px) 100vw, 800px\">";
    if (section % 10 == 0)
      page += "<p>Email us at office" + std::to_string(section) + "@alohacleaning.com</p>";
    // This repeats the address already given in the head's JSON, unlike the office addresses,
    // which differ each time. Section 50 is the first to get both kinds.
    if (section % 25 == 0)
      page +=
          "<a href=\"mailto:info@alohacleaning.com?subject=Quote\">Email</a>"
          "<span class=\"__cf_email__\" "
          "data-cfemail=\"422b2c242d02232e2d2a23212e27232c2b2c256c212d2f\">"
          "[email&#160;protected]</span>";
    // Closes the two divs the section opened, so nesting stays shallow however long the page gets.
    page += "</div></div>\n";
  }
  page +=
      "<footer><a href=\"/privacy-policy/\">Privacy</a> <a href=\"/contact/\">Contact</a>"
      " <a href=\"https://www.yelp.com/biz/aloha-cleaning-honolulu\">Yelp</a></footer>"
      "</body></html>";
  // The loop above ends only at size or beyond, so this cuts and never pads with zero bytes.
  page.resize(size);
  return page;
}

// Hand-written markup with short tags and no scripts: one tag every 34 bytes,
// about twice as many as builderPage, which makes it the harder of the two.
std::string denseMarkupPage(size_t size) {
  std::mt19937 rng(7);
  std::string page =
      "<html><head><title>Aloha Cleaning</title></head><body><a href=\"/about-us\">About Us</a>"
      " <a href=\"/contact#form\">Contact</a>"
      " <a href=\"https://www.facebook.com/AlohaCleaning?ref=hp\">Facebook</a>\n";
  int section = 0;
  while (page.size() < size) {
    ++section;
    page += "<section><div><div><h2>" + sentence(rng, 4) + "</h2><p>" + sentence(rng, 40) +
            "</p><p>" + sentence(rng, 30) + "&nbsp;&copy; <strong>" + sentence(rng, 3) +
            "</strong></p><ul><li><a href=\"/services/item-" + std::to_string(section) + "\">" +
            sentence(rng, 3) + "</a></li><li><a href=\"https://partner" +
            std::to_string(section % 7) + ".example.net/x?a=1&amp;b=2\">" + sentence(rng, 2) +
            "</a></li></ul><img src=\"/img/photo-" + std::to_string(section) + ".jpg\" alt=\"" +
            sentence(rng, 3) + "\">";
    if (section % 10 == 0)
      page += "<p>Email us at office" + std::to_string(section) + "@alohacleaning.com</p>";
    page += "</div></div></section>\n";
  }
  // The cut falls wherever size lands, possibly inside a tag, and the body is never closed.
  page.resize(size);
  return page;
}

// Repeats unit and cuts the last copy to fit: 384,000 bytes of a 14-byte unit are 27,428 whole
// copies and 8 bytes of another. The unit must not be empty, or the loop would never end for a
// size above zero.
std::string repeatTo(const std::string& unit, size_t size) {
  std::string s;
  // Room for the overshoot of the last copy, so that appending never reallocates.
  s.reserve(size + unit.size());
  while (s.size() < size) s += unit;
  s.resize(size);
  return s;
}

// The caller builds the page before the timed loop starts, so only the scan and the release of its
// result are measured.
void runScan(benchmark::State& state, const std::string& page) {
  const URL url = *parseURL("https://www.alohacleaning.com/");
  for (auto _ : state) {
    auto found = scanPage(page, url);
    // Keeps the compiler from dropping a scan whose result nothing reads.
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * page.size());
  // This kind of counter is multiplied by the iterations and divided by the time, so it takes the
  // size of one page: 1.536 MB scanned in 10 ms shows as 153.6.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(page.size()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScanBuilderPage(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; static
  // builds the page only once.
  static const std::string page = builderPage(kPageBytes);
  runScan(state, page);
}
BENCHMARK(BM_ScanBuilderPage)->Unit(benchmark::kMillisecond);

void BM_ScanDenseMarkupPage(benchmark::State& state) {
  static const std::string page = denseMarkupPage(kPageBytes);
  runScan(state, page);
}
BENCHMARK(BM_ScanDenseMarkupPage)->Unit(benchmark::kMillisecond);

// Hostile pages at a quarter, half and the whole size limit.
void BM_ScanDeepNesting(benchmark::State& state) {
  // Nothing is ever closed: at full size 109,714 copies leave 329,142 elements open. The temporary
  // page lives until runScan returns.
  runScan(state, repeatTo("<div><span><b>", state.range(0)));
}
void BM_ScanUnclosedTag(benchmark::State& state) {
  // The quote stays open too, so the attribute value runs to the end of the page. The prefix makes
  // the page 20 bytes longer than the argument, and runScan counts them.
  runScan(state, "<a href=\"/x\" title=\"" + repeatTo("x", state.range(0)));
}
void BM_ScanUnclosedAnchors(benchmark::State& state) {
  // Looking ahead for a closing tag from each anchor would reach the end every time, and the cost
  // would grow with the square of the size.
  runScan(state, repeatTo("<a href=\"/about\">About ", state.range(0)));
}
void BM_ScanThousandsOfLinks(benchmark::State& state) {
  // At 37 bytes a link, the full size holds 41,513 complete links, all to the same target.
  runScan(state, repeatTo("<a href=\"/about/p?id=1\">About us</a> ", state.range(0)));
}
void BM_ScanAddressLikeText(benchmark::State& state) {
  // Copies join without a separator, so the page is one unbroken run with an "@" every 19 bytes.
  runScan(state, repeatTo("a.b-c_d+e%f@g.h-i.j", state.range(0)));
}
void BM_ScanMailtoRuns(benchmark::State& state) {
  // Each prefix is followed by another one and never by an address.
  runScan(state, repeatTo("mailto:mailto:", state.range(0)));
}
// Each Arg reaches the function as state.range(0). The sizes double, so with linear cost the time
// doubles and MB/s stays level.
#define HOSTILE(fn)         \
  BENCHMARK(fn)             \
      ->Arg(kPageBytes / 4) \
      ->Arg(kPageBytes / 2) \
      ->Arg(kPageBytes)     \
      ->Unit(benchmark::kMillisecond)
HOSTILE(BM_ScanDeepNesting);
HOSTILE(BM_ScanUnclosedTag);
HOSTILE(BM_ScanUnclosedAnchors);
HOSTILE(BM_ScanThousandsOfLinks);
HOSTILE(BM_ScanAddressLikeText);
HOSTILE(BM_ScanMailtoRuns);

}  // namespace
}  // namespace pemberlox

// Defines main, so it must stand outside the namespace. The BENCHMARK lines register during static
// initialisation, before main runs them.
BENCHMARK_MAIN();
