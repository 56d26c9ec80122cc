#pragma once

#include "engine/EnqueueOutcome.h"

#include <functional>

class BurnInEngine;
class QWidget;

// After a drop of folders that hold no video files of their own but some in
// their sub-folders: says how many, and offers to add them (a window-modal
// question that does not block the drop). Returns at once; nothing is shown
// when outcome found no such folder.
namespace NestedVideosOffer {

// added is called with what adding them did, if the user agrees.
void show(QWidget* parent, BurnInEngine* engine, const EnqueueOutcome& outcome,
          const std::function<void(const EnqueueOutcome& added)>& added);

} // namespace NestedVideosOffer
