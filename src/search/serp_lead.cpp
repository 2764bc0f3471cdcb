#include "search/serp_lead.h"

#include <string>

#include "base/ascii.h"
#include "base/url.h"
#include "base/white_space.h"

namespace pemberlox {

Lead toLead(const serpLocal& local, std::string_view query) {
  Lead lead;
  lead.name = std::string(trimSpace(local.title));
  lead.category = local.type;
  if (lead.category.empty() && !local.types.empty()) lead.category = local.types.front();
  lead.address = local.address;
  lead.phone = local.phone;
  // Google hands some web sites out as its own click-through redirect; the
  // business's site is the address inside it.
  lead.website = unwrapGoogleRedirect(local.website);
  lead.rating = local.rating;
  lead.reviews = local.reviews;
  if (!local.dataCid.empty()) {
    lead.mapsUrl = std::string(kGoogleCidLink) + local.dataCid;
  } else if (!local.placeId.empty()) {
    lead.mapsUrl = std::string(kGooglePlaceLink) + local.placeId;
  }
  lead.lat = local.lat;
  lead.lng = local.lng;
  lead.source = "google";
  lead.placeId = local.placeId;
  lead.cid = local.dataCid;
  lead.query = std::string(query);
  return lead;
}

}  // namespace pemberlox
