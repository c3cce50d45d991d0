#pragma once
// Advertisement handles as component fields. The ad manager fills them itself: scene files may leave
// them out or write null, scenarios read them (the unit id of the held ad, or nothing) and cannot set
// them, because the manager owns what it holds and destroys it before replacing it.
#include <memory>
#include <string>
#include <type_traits>

#include "platform/services/ad_network.h"
#include "platform/scene/field_traits.h"

namespace stopline {

template <class Ad>
concept AdHandleType = std::is_base_of_v<FullScreenAd, Ad> || std::is_same_v<Ad, BannerView>;

template <AdHandleType Ad>
struct FieldTraits<std::shared_ptr<Ad>> {
    static const char* kind() { return "ad handle"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, std::shared_ptr<Ad>& out, std::string& err) {
        if (!j.is_null()) {
            err = "an advertisement handle is not scene data (leave it out or null)";
            return false;
        }
        out.reset();
        return true;
    }
    struct Planned {};
    static bool plan(const nlohmann::json& j, Planned&) { return j.is_null(); }
    static bool bind(const Planned&, LoadContext&, std::shared_ptr<Ad>& out, std::string&) {
        out.reset();
        return true;
    }
    static Value toValue(const std::shared_ptr<Ad>& ad) { return ad ? Value(ad->unitId()) : Value(); }
    static bool fromValue(const Value&, std::shared_ptr<Ad>&, std::string& err) {
        err = "advertisement handles are held by the ad manager and cannot be set";
        return false;
    }
};

}  // namespace stopline
