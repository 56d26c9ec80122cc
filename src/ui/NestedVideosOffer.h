#pragma once

#include "engine/EnqueueOutcome.h"
#include "engine/SearchQueue.h"

class QWidget;

// After a drop of folders that hold no video files of their own but some in
// their sub-folders: says how many, and offers to add them (a window-modal
// question that does not block the drop), searched through by searches.
// Returns at once; nothing is shown when outcome found no such folder.
namespace NestedVideosOffer {

// added is called with what adding them did, if the user agrees and the
// search is not cancelled.
void show(QWidget* parent, SearchQueue* searches, const EnqueueOutcome& outcome, const SearchQueue::Added& added);

} // namespace NestedVideosOffer
