#pragma once

// The profile whose page is up: the receiver keeps to its reports, and an automatic switch
// goes on from it. Drawing a page locks it; so does an offline decoder, which has no page.
namespace mon {

struct Receiver;
struct TagTableState;

// Locks the active profile and makes the one after it in the chain the next to try (with
// the two built-in ones alone: the other one of the pair; an unknown index keeps itself).
void LockPageProfile(TagTableState& tags, Receiver& rx);
// No page is up any more (the port was switched): the next report's profile gets its page.
void UnlockPageProfile(TagTableState& tags);

}  // namespace mon
