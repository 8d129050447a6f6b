#pragma once

#include <string_view>

namespace XVXml {

// Whether it is certain, without parsing them, that a document's bytes declare no DTD. Not every MSXML heeds
// "ProhibitDTD", and by the time the tree can be asked, entities have been expanded and fetched.
// False also for an encoding in which markup can be disguised (UTF-7, ISO-2022, EBCDIC or an unknown one), and for a
// document type declaration that only stands in a comment.
bool IsFreeOfDtd(std::string_view bytes);

} // namespace XVXml
