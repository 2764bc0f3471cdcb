#include "api/settings_endpoints.h"

#include "api/json_io.h"
#include "api/public_settings.h"
#include "api/settings_change.h"
#include "base/context.h"
#include "base/http_status.h"
#include "outreach/templates_clean.h"
#include "store/lead_status.h"
#include "store/store.h"

namespace pemberlox {
namespace {

constexpr const char* kFreshParam = "fresh";

void dropUsageCache(App& app) {
  MutexLock lock(app.usageMu);
  app.usage.reset();
}

}  // namespace

void handleBootstrap(App& app, const httplib::Request&, httplib::Response& res, const PathParams&) {
  const PublicSettings settings = publicSettings(app.store.Settings());
  const std::string downloads = app.shell ? app.shell->downloadsDir() : "";
  writeJSON(res, [&](JsonWriter& w) {
    w.beginObject();
    w.stringField("version", PEMBERLOX_VERSION);
    w.key("settings");
    writeJSONValue(w, settings);
    w.key("statuses");
    w.beginArray();
    for (std::string_view s : leadStatuses) w.string(s);
    w.endArray();
    w.stringField("dataDir", app.dataDir);
    w.stringField("downloadsDir", downloads);
    w.boolField("desktop", app.desktop.load());
    w.endObject();
  });
}

void handlePutSettings(App& app, const httplib::Request& req, httplib::Response& res,
                       const PathParams&) {
  SettingsChange change;
  if (Status s = readJSON(req, change); !s) {
    writeErr(res, s.error());
    return;
  }
  // Templates are refused before anything changes, so a refused request
  // leaves every other key of it unapplied too.
  if (change.templates) {
    auto cleaned = cleanTemplates(*change.templates);
    if (!cleaned) {
      writeErr(res, cleaned.error());
      return;
    }
    change.templates = std::move(*cleaned);
  }
  const Status saved = app.store.SetSettings([&](Settings& s) { applySettingsChange(change, s); });
  // The store lock is released by now. The key may have changed in memory even
  // when the save failed, so the cache goes either way.
  if (change.serpApiKey) dropUsageCache(app);
  if (!saved) {
    writeErr(res, saved.error());
    return;
  }
  writeJSON(res, publicSettings(app.store.Settings()));
}

void handleUsage(App& app, const httplib::Request& req, httplib::Response& res, const PathParams&) {
  // Held until the answer is written: a second request waits and then
  // usually finds the cache filled instead of asking SerpApi again.
  MutexLock lock(app.usageMu);
  const bool fresh = !req.get_param_value(kFreshParam).empty();
  const auto now = std::chrono::steady_clock::now();
  if (app.usage && !fresh && now - app.usageTime < kUsageCacheAge) {
    writeJSON(res, *app.usage);
    return;
  }
  const std::string key = app.store.Settings().serpApiKey;
  Result<Usage> usage = serpUsage(Context::background().withTimeout(kUsageTimeout), key);
  if (!usage) {
    writeErr(res, usage.error());
    return;
  }
  app.usage = *usage;
  app.usageTime = std::chrono::steady_clock::now();
  writeJSON(res, *usage);
}

void writeJSONValue(JsonWriter& w, const Usage& u) {
  w.beginObject();
  w.intField("left", u.left);
  w.intField("total", u.total);
  w.intField("used", u.used);
  w.stringField("plan", u.planName);
  w.stringField("checkedAt", u.checkedAt);
  w.endObject();
}

}  // namespace pemberlox
