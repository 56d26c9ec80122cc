#pragma once

#include "engine/EnqueueOutcome.h"
#include "engine/SearchQueue.h"

class QWidget;

// After a drop of folders with video files in their sub-folders that are not
// in the queue: says how many, and offers to add them (a window-modal
// question that does not block the drop), through searches. Returns at once;
// nothing is shown when outcome found no such files.
namespace NestedVideosOffer {

// added is called with what adding them did, if the user agrees and the
// search is not cancelled.
void show(QWidget* parent, SearchQueue* searches, const EnqueueOutcome& outcome, const SearchQueue::Added& added);

} // namespace NestedVideosOffer
