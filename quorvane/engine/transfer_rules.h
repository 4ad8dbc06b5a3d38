// The rule file "Quorvane.xml" in the program folder: per poller kind an
// optional sub-path below the destination base path and the file rules
// (what is never uploaded, what is imported back and how, what is purged
// when old, what is never overwritten).
//
//   <POLLERS>
//     <POLLER><NAME>POLL07</NAME><ADDDESTBASEPATH>Sites\###</ADDDESTBASEPATH>
//       <FILE><NAME>SALES.###</NAME><PATH>EXPORT\</PATH><TRANSFER>NEVER</TRANSFER></FILE>
//       <FILE><NAME>*.PLU</NAME><PATH></PATH><TRANSFER>IMPORT</TRANSFER>
//         <EXISTING>OVERWRITE</EXISTING><SOURCEREQUIRED>TRUE</SOURCEREQUIRED></FILE>
//     </POLLER>
//   </POLLERS>
//
//   TransferRules rules;
//   rules.SetProgramFolder(folder); rules.SetSite(7); rules.SetPollerKind(7);
//   if (rules.Load()) rules.GetExcludedRules('/', &excluded);
//
// The file is read through the DOM document class created by its class ID.
// POLLER elements are matched by the kind of their NAME; a FILE's children
// are found by their exact names, and a missing one reads as "". TRANSFER
// (ignoring case) puts a rule into the lists: NEVER the excluded list,
// IMPORT the excluded list and one of the two import lists (SOURCEREQUIRED),
// PURGE the purge list, NEVEROVERWRITE the never-overwrite list. An IMPORT
// rule takes its mode from EXISTING (OVERWRITE 0, APPEND 1, NEVEROVERWRITE
// 2); without a usable one it keeps the mode of the IMPORT rule before it
// (APPEND for the first) and the rule is reported. In NAME ".###" stands for
// "." and the site in three digits; in ADDDESTBASEPATH "###" for the site.
// Rule paths are written with "\" and handed out with the caller's
// separator (the purge list always with "\").
#pragma once

#include <string>
#include <string_view>

#include "platform/com/ptr.h"
#include "quorvane/filesystem/file_info.h"
#include "xmldom_idl.h"

namespace zov::quorvane {

class TransferRules {
 public:
  enum ListKind { kExcluded = 0, kImport = 1, kImportSourceRequired = 2, kPurge = 3, kNeverOverwrite = 4 };

  // Creates the document; "Unable to create XML object.  Make sure IE 5.0
  // or greater is installed." to the error sink when that fails.
  TransferRules();

  void SetProgramFolder(const std::string& folder);  // a trailing "/" is ensured
  void SetSite(short site) { site_ = site; }
  void SetPollerKind(int kind) { kind_ = kind; }
  int GetPollerKind() const { return kind_; }

  // Reads the rule file and the kind's sub-path. false without a message
  // unless there are a document, a folder, a site of 1 or more and a kind;
  // false with message 61249 when the file does not load.
  bool Load();
  // The POLLER element of the kind, or null.
  ComPtr<IXMLDOMNode> FindPollerElement() const;
  // Empties the list and fills it with the kind's rules of that list.
  void GetRules(ListKind kind, char separator, FileInfoList* list) const;
  void GetExcludedRules(char separator, FileInfoList* list) const { GetRules(kExcluded, separator, list); }
  void GetImportRules(char separator, FileInfoList* list) const { GetRules(kImport, separator, list); }
  void GetImportSourceRequiredRules(char separator, FileInfoList* list) const {
    GetRules(kImportSourceRequired, separator, list);
  }
  void GetPurgeRules(FileInfoList* list) const { GetRules(kPurge, '\\', list); }
  void GetNeverOverwriteRules(char separator, FileInfoList* list) const { GetRules(kNeverOverwrite, separator, list); }

  // Trimmed, a trailing "\" when not empty, "###" as the site.
  void SetDestinationSubPath(std::string_view text);
  // The sub-path with every "\" as the separator.
  std::string GetDestinationSubPath(char separator) const;

 private:
  ComPtr<IXMLDOMDocument> document_;
  std::string programFolder_;
  std::string subPath_;
  int kind_ = 0;
  short site_ = 0;
};

// The working destination path: the base path and the rules' sub-path, "/"
// between them (a remote base path "scheme://host" without a path gets
// "/~/" first).
std::string ComposeDestinationPath(const TransferRules& rules, const std::string& basePath);

}  // namespace zov::quorvane
