#include "app/window/interface_view.h"

#include <string>

#include "app/window/interface_address.h"

namespace pemberlox::window {
namespace {

// The folder of the data folder that holds what the web engine keeps.
constexpr const char* kWebDataFolder = "WebKit";

gboolean refuseNavigation(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer port) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (isInterfaceAddress(uri ? uri : "", GPOINTER_TO_INT(port))) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // An answer the view cannot show would become a download.
      if (!webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

GtkWidget* refuseNewWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

gboolean refuseContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                           gpointer) {
  return TRUE;
}

void cancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

void reloadAfterCrash(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // Ending the view on purpose ends its process too; only an unexpected end
  // is answered with a fresh page.
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
}

void refuseDrops(GtkWidget* view, gpointer) {
  // Without a drop target a dropped file is neither opened nor read.
  gtk_drag_dest_unset(view);
}

WebKitWebContext* makeContext(const WindowRequest& request) {
  g_autofree char* base = g_build_filename(request.dataDir, kWebDataFolder, nullptr);
  g_autofree char* data = g_build_filename(base, "data", nullptr);
  g_autofree char* cache = g_build_filename(base, "cache", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr);
  // The view only ever talks to 127.0.0.1, which a proxy must not see.
  webkit_website_data_manager_set_network_proxy_settings(
      manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  g_signal_connect(context, "download-started", G_CALLBACK(cancelDownload), nullptr);
  return context;
}

}  // namespace

WebKitWebView* makeInterfaceView(const WindowRequest& request) {
  WebKitWebContext* context = makeContext(request);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);  // the view holds it

  g_signal_connect(view, "decide-policy", G_CALLBACK(refuseNavigation),
                   GINT_TO_POINTER(request.port));
  g_signal_connect(view, "create", G_CALLBACK(refuseNewWindow), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(refuseContextMenu), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(reloadAfterCrash), nullptr);
  // WebKit sets up its drop target when the view is realised.
  g_signal_connect_after(view, "realize", G_CALLBACK(refuseDrops), nullptr);
  return view;
}

}  // namespace pemberlox::window
