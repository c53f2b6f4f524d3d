#pragma once
// What the window says when its folder holds no proposal file.
#include <QString>

namespace tavo {

// No "Comercial.xml", "Cotação.xml" nor "Tecnica.xml" in `folder` (in any Unicode form).
bool FolderWithoutProposal(const QString &folder);

// Names the folder and the files looked for, and any other XML files there, which
// are often the proposal files renamed by a download ("Comercial (1).xml").
QString FolderWithoutProposalText(const QString &folder);

} // namespace tavo
