#pragma once
// The consent gate of the first scene: asks the consent service, then starts advertising or, when
// that is not possible, goes on to the next scene without it.
#include <optional>

#include "platform/services/ad_types.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace stopline {

class UmpManager : public Component {
public:
    STOPLINE_TYPE_NAME(UmpManager);

    void awake() override;
    void FuncStart();
    void OnConsentInfoUpdated(std::optional<AdError> error);

private:
    void onConsentFormDone(std::optional<AdError> formError);
};

}  // namespace stopline
