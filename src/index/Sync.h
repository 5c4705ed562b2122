// Keeping the local index in step with the server copy.
#pragma once

#include "core/Context.h"

namespace k738 {

bool ServerIndexExists(Context& ctx);
void ReadServerDate(Context& ctx);
void ReadLocalDate(Context& ctx);
void CheckServerAndUpdate(Context& ctx);  // errors go to the caller
void CompareAndUpdate(Context& ctx);
// progress receives (bytes copied, total); returns true on success.
bool FetchServerIndex(Context& ctx, const Platform::CopyProgress& progress = {});

}  // namespace k738
