// Attribute flags shared by the operator classes.
#pragma once

namespace pxm {

// An attribute users read and set ("get deferred low, set usurping low").
constexpr long kUserAttrFlags = 0x8040000;

}  // namespace pxm
