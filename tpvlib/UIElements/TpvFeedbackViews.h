#pragma once
// TpvFeedbackViews: everything one feedback module keeps for the life of the process: its top
// banner and centred notice, its activity box, its bare spinner and its page pill. The
// framework's TpvUIUtils and the shell's UIUtils each own one, so that each keeps its own views
// and flags.

#include <utility>

#include "tpvlib/UIElements/TpvActivityBox.h"
#include "tpvlib/UIElements/TpvBannerNotice.h"
#include "tpvlib/UIElements/TpvBareSpinner.h"
#include "tpvlib/UIElements/TpvPageIndexPill.h"

namespace tpvlib {

struct TpvFeedbackViews {
    TpvFeedbackViews(TpvBannerNotice::Settings banner, TpvActivityBox::LandscapeTurns turns)
        : bannerNotice(std::move(banner)), activity(turns) {}

    TpvBannerNotice bannerNotice;
    TpvActivityBox activity;
    TpvBareSpinner bareSpinner;
    TpvPageIndexPill pagePill;
};

}  // namespace tpvlib
