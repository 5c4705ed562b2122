// Message boxes through QMessageBox.
#pragma once

#include "core/Dialogs.h"

namespace k738::qt {

class QtDialogs : public Dialogs {
public:
    Answer Show(const Message& message) override;
};

}  // namespace k738::qt
