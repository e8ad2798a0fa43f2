// The last step of a restore, which puts restored attachments and the restored document
// in place together, and what the next start does when a power cut interrupted it.
//
// The step is journaled: the new document is written and flushed under a temporary name
// first, then a small journal naming the restore is made durable, and only then are the
// names swapped (the live attachments folder aside, the staged folder in, the document
// over the data file). A start that finds the journal finishes the swap when everything
// it names is there, else puts the old names back: the document and the attachments are
// always both old or both new. The start also removes what interrupted work left behind.
#pragma once

#include <string>

#include "paths.hpp"

namespace zk {

// The folder a restore unpacks attachments into before they replace the live ones.
std::string restoreStagingFolder(const std::string& dataFolder);

// The name of a restore's uploaded file in the data folder: "restore-" and an id.
std::string restoreUploadPath(const std::string& dataFolder);

// Moves the staged folder (already flushed) to the attachments folder's place and
// `documentText` over the data file, journaled as above. On failure every name is as it
// was and `error` holds the reason. The old attachments are removed once all is in place.
bool swapRestoreIntoPlace(const std::string& dataFolder, const std::string& dataFile,
                          const std::string& attachmentsFolder, const std::string& staging,
                          const std::string& documentText, std::string& error);

// At start, before anything else touches the data: finishes or undoes a swap a power
// cut interrupted, then removes leftovers of interrupted work (restore uploads, the
// staging folder, old attachments set aside, a restore's unplaced document, partial
// attachment uploads that the document does not name). A journal that cannot be acted
// on is kept, and with it everything it names, for the next start to try again.
void recoverInterruptedWork(const Paths& paths);

}  // namespace zk
