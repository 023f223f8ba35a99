#pragma once

// What the start does once the Control Center is shown: two one-time notices about values an
// earlier version could leave too high, the import report held back while the start-up
// description loaded, and the segmentation check of that description.

// The ground-conductivity and ground-file-tolerance notices, each until it is done or the user
// asked not to see it again ("FPNotify1", "FPNotify2" in "Settings").
void ShowStartupNotices();
// Shows the held NEC or Kesta import report in the list window and forgets it.
void ShowHeldImportReport();
// The steps above in their order, then (outside Trace View) the segmentation check; the focus
// goes to the first action button when the check found nothing.
void RunStartupFollowUps();
