// Keeping the local index in step with the server copy; the update window's logic.
#pragma once

#include <cstdint>

#include "core/Context.h"

namespace k738 {

bool ServerIndexExists(Context& ctx);
void ReadServerDate(Context& ctx);
void ReadLocalDate(Context& ctx);
void CheckServerAndUpdate(Context& ctx);  // errors go to the caller
void CompareAndUpdate(Context& ctx);
// progress receives (bytes copied, total); returns true on success.
bool FetchServerIndex(Context& ctx, const Platform::CopyProgress& progress = {});

// The update window (Form3).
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
