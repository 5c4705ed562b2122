// The update window Form3: what it asks of its window, and its two events.
#pragma once

#include <cstdint>

#include "core/Context.h"

namespace k738 {

// What the logic asks of the update window.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    virtual void SetWindowTop() = 0;
    virtual void StopFetchTimer() = 0;
    virtual void SetProgress(std::uint64_t done, std::uint64_t total) = 0;
};
void Form3_Paint(Context& ctx, UpdateView& view);   // update window painted: keep it on top
void Form3_Timer1(Context& ctx, UpdateView& view);  // update window's timer: the fetch, once per opening

}  // namespace k738
