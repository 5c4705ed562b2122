// Keeping the local index in step with the server copy.
#pragma once

#include "core/Context.h"

namespace k738 {

bool ServerIndexExists(Context& ctx);  // throws when the test itself fails
void ReadServerDate(Context& ctx);
void ReadLocalDate(Context& ctx);
// A server that cannot be tested counts as missing; other errors go to the caller.
void CheckServerAndUpdate(Context& ctx);
void CompareAndUpdate(Context& ctx);
// progress receives (bytes copied, total); returns true on success.
bool FetchServerIndex(Context& ctx, const Platform::CopyProgress& progress = {});

}  // namespace k738
