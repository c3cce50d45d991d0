#pragma once
// The coin balance as the text of a label, for labels refreshed every frame.
#include <string>

#include "platform/ui/ui_components.h"
#include "state/progress.h"

namespace stopline {

class CoinText {
public:
    // Shows the balance on `label`; the text is made anew only when the balance changed, and the
    // label is only written when it shows something else.
    void show(Text& label) {
        const int balance = coinBalance();
        if (!made_ || balance != shown_) {
            text_ = std::to_string(balance);
            shown_ = balance;
            made_ = true;
        }
        if (label.text() != text_) label.setText(text_);
    }

private:
    bool made_ = false;
    int shown_ = 0;
    std::string text_;
};

}  // namespace stopline
