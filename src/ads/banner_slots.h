/*
 * Describes at compile time where each banner slot sits and what size it has, and holds no mutable
 * state. One macro list generates the BannerSlot enumerators here and the per-slot fields in
 * AdsManager, so both share names and order. AdsManager::showBannerSlot uses the enumerator as an
 * index into kBannerSlots, turns the row's size kind into an AdSize with bannerAdSize, and passes
 * it on with the row's position. The hide operations use the groups at the end instead. A new slot
 * therefore needs a list entry, a table row, a higher count and a place in a group.
 */
#pragma once
// The ad manager's 26 banner slots: one per banner size and screen anchor the game can ask for.
// Each slot is three fields of AdsManager named after it: bannerView<Slot>, bannerView<Slot>Loaded
// and bannerView<Slot>Showing. The list below is their declaration order.
#include <array>
#include <cstddef>

#include "platform/services/ad_types.h"

namespace stopline::ads {

// clang-format off
#define STOPLINE_BANNER_SLOTS(X) \
    X(Top) \
    X(Bottom) \
    X(TopLeft) \
    X(TopRight) \
    X(BottomLeft) \
    X(BottomRight) \
    X(Center) \
    X(RectangleTop) \
    X(RectangleBottom) \
    X(RectangleTopLeft) \
    X(RectangleTopRight) \
    X(RectangleBottomLeft) \
    X(RectangleBottomRight) \
    X(RectangleCenter) \
    X(FullAdaptiveCentre) \
    X(FullAdaptiveTop) \
    X(FullAdaptiveBottom) \
    X(CustomWidthAdaptiveCentre) \
    X(CustomWidthAdaptiveTop) \
    X(CustomWidthAdaptiveTopLeft) \
    X(CustomWidthAdaptiveTopRight) \
    X(CustomWidthAdaptiveBottom) \
    X(CustomWidthAdaptiveBottomLeft) \
    X(CustomWidthAdaptiveBottomRight) \
    X(SmartTop) \
    X(SmartBottom)
// clang-format on

enum class BannerSlot {
// Enumerators count up from 0 in list order: Top is 0, RectangleCenter 13 and SmartBottom 25.
// Table lookups depend on these values.
#define STOPLINE_BANNER_ENUM(S) S,
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_ENUM)
#undef STOPLINE_BANNER_ENUM
};
// Written by hand, not derived from the list. A name appended to the list alone still compiles,
// but its value would index past the table, so raise this count and add the row together with it.
inline constexpr int kBannerSlotCount = 26;

// Width of the custom-width adaptive banners, in the network's size units.
inline constexpr int kCustomAdaptiveWidth = 500;

// The table stores a kind; bannerAdSize makes the actual AdSize when a banner is requested.
enum class BannerSizeKind { Standard, Square300, MediumRectangle, FullAdaptive, CustomAdaptive, Smart };

// One table row. Several slots share a position, such as Top, RectangleTop and SmartTop, so only
// the slot value identifies a row.
struct BannerSlotInfo {
    // Repeats the row's own index, so that loops over the table can reach the slot's fields and
    // slotsInOrder can check the order.
    BannerSlot slot;
    BannerSizeKind size;
    AdPosition position;
};

// RectangleCenter, for example, has the value 13 and so reads row 13: a medium rectangle at the
// centre.
inline constexpr std::array<BannerSlotInfo, kBannerSlotCount> kBannerSlots = {{
    {BannerSlot::Top, BannerSizeKind::Standard, AdPosition::Top},
    {BannerSlot::Bottom, BannerSizeKind::Standard, AdPosition::Bottom},
    // The top-left standard slot is a 300 x 300 square, unlike the other standard slots.
    {BannerSlot::TopLeft, BannerSizeKind::Square300, AdPosition::TopLeft},
    {BannerSlot::TopRight, BannerSizeKind::Standard, AdPosition::TopRight},
    {BannerSlot::BottomLeft, BannerSizeKind::Standard, AdPosition::BottomLeft},
    {BannerSlot::BottomRight, BannerSizeKind::Standard, AdPosition::BottomRight},
    {BannerSlot::Center, BannerSizeKind::Standard, AdPosition::Center},
    {BannerSlot::RectangleTop, BannerSizeKind::MediumRectangle, AdPosition::Top},
    {BannerSlot::RectangleBottom, BannerSizeKind::MediumRectangle, AdPosition::Bottom},
    {BannerSlot::RectangleTopLeft, BannerSizeKind::MediumRectangle, AdPosition::TopLeft},
    {BannerSlot::RectangleTopRight, BannerSizeKind::MediumRectangle, AdPosition::TopRight},
    {BannerSlot::RectangleBottomLeft, BannerSizeKind::MediumRectangle, AdPosition::BottomLeft},
    {BannerSlot::RectangleBottomRight, BannerSizeKind::MediumRectangle, AdPosition::BottomRight},
    {BannerSlot::RectangleCenter, BannerSizeKind::MediumRectangle, AdPosition::Center},
    {BannerSlot::FullAdaptiveCentre, BannerSizeKind::FullAdaptive, AdPosition::Center},
    {BannerSlot::FullAdaptiveTop, BannerSizeKind::FullAdaptive, AdPosition::Top},
    {BannerSlot::FullAdaptiveBottom, BannerSizeKind::FullAdaptive, AdPosition::Bottom},
    {BannerSlot::CustomWidthAdaptiveCentre, BannerSizeKind::CustomAdaptive, AdPosition::Center},
    {BannerSlot::CustomWidthAdaptiveTop, BannerSizeKind::CustomAdaptive, AdPosition::Top},
    {BannerSlot::CustomWidthAdaptiveTopLeft, BannerSizeKind::CustomAdaptive, AdPosition::TopLeft},
    {BannerSlot::CustomWidthAdaptiveTopRight, BannerSizeKind::CustomAdaptive, AdPosition::TopRight},
    {BannerSlot::CustomWidthAdaptiveBottom, BannerSizeKind::CustomAdaptive, AdPosition::Bottom},
    {BannerSlot::CustomWidthAdaptiveBottomLeft, BannerSizeKind::CustomAdaptive, AdPosition::BottomLeft},
    {BannerSlot::CustomWidthAdaptiveBottomRight, BannerSizeKind::CustomAdaptive, AdPosition::BottomRight},
    {BannerSlot::SmartTop, BannerSizeKind::Smart, AdPosition::Top},
    {BannerSlot::SmartBottom, BannerSizeKind::Smart, AdPosition::Bottom},
}};

// The table follows the declaration order, so a slot indexes it.
constexpr bool slotsInOrder() {
    // If the Top and Bottom rows were swapped, row 0 would hold the value 1 and the result would
    // be false. A row left out at the end is zero-filled, reads as Top and fails the same way.
    for (size_t i = 0; i < kBannerSlots.size(); ++i)
        if (static_cast<size_t>(kBannerSlots[i].slot) != i) return false;
    return true;
}
// Stops the build on a misplaced row, which would otherwise give a slot another slot's size and
// position.
static_assert(slotsInOrder());

// Covers each kind by name without a default label, so a compiler can warn when a new kind has no
// case.
inline AdSize bannerAdSize(BannerSizeKind kind) {
    switch (kind) {
        case BannerSizeKind::Standard:
            return AdSize::banner();
        case BannerSizeKind::Square300:
            return AdSize::custom(300, 300);
        case BannerSizeKind::MediumRectangle:
            return AdSize::mediumRectangle();
        case BannerSizeKind::FullAdaptive:
            // Both adaptive kinds use the same factory and differ only in the width passed: the
            // full width here, kCustomAdaptiveWidth below.
            return AdSize::anchoredAdaptive(AdSize::kFullWidth);
        case BannerSizeKind::CustomAdaptive:
            return AdSize::anchoredAdaptive(kCustomAdaptiveWidth);
        case BannerSizeKind::Smart:
            return AdSize::smartBanner();
    }
    // Reached only by a value outside the enumeration; it gives the function a result on that path
    // too.
    return AdSize::banner();
}

// The position groups that the hide operations work on, each in the order it treats its slots.
inline constexpr std::array kTopGroup = {BannerSlot::Top, BannerSlot::RectangleTop,
                                         BannerSlot::FullAdaptiveTop, BannerSlot::CustomWidthAdaptiveTop,
                                         BannerSlot::SmartTop};
// Array lengths are deduced from the entries, and hideGroup takes the length as a template
// parameter, so a group can grow without other edits.
inline constexpr std::array kBottomGroup = {BannerSlot::Bottom, BannerSlot::RectangleBottom,
                                            BannerSlot::FullAdaptiveBottom,
                                            BannerSlot::CustomWidthAdaptiveBottom, BannerSlot::SmartBottom};
// Corner groups have three entries, because the full-width adaptive and smart kinds have no corner
// slots.
inline constexpr std::array kBottomLeftGroup = {BannerSlot::BottomLeft, BannerSlot::RectangleBottomLeft,
                                                BannerSlot::CustomWidthAdaptiveBottomLeft};
inline constexpr std::array kBottomRightGroup = {BannerSlot::BottomRight, BannerSlot::RectangleBottomRight,
                                                 BannerSlot::CustomWidthAdaptiveBottomRight};
// Four entries: the centre has a full-width adaptive slot but no smart one.
inline constexpr std::array kCenterGroup = {BannerSlot::Center, BannerSlot::RectangleCenter,
                                            BannerSlot::FullAdaptiveCentre,
                                            BannerSlot::CustomWidthAdaptiveCentre};
inline constexpr std::array kTopLeftGroup = {BannerSlot::TopLeft, BannerSlot::RectangleTopLeft,
                                             BannerSlot::CustomWidthAdaptiveTopLeft};
// The seven groups hold 5, 5, 3, 3, 4, 3 and 3 slots, 26 in all with none repeated, so
// hideAllAdmobBanners reaches each slot once. No compile-time check covers this: a slot left out
// of the groups would stay on screen.
inline constexpr std::array kTopRightGroup = {BannerSlot::TopRight, BannerSlot::RectangleTopRight,
                                              BannerSlot::CustomWidthAdaptiveTopRight};

}  // namespace stopline::ads
