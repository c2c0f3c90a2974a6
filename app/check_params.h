// tarnu check on parameters and values. Read matches each word of a statement's parameter list
// with what its type reads under that name (the registry's row, and for a type that reads a
// picture script, the script's float variables); Check then holds every value against what its
// parameter takes: a plain number, a value or a stream (a label of the right kind, a number, an
// expression scanned without building anything), a picture or a palette that loads from the
// archive, another entry of it, a picture script that compiles; and reports the required
// parameters left out. Picture scripts and pictures are read once per run and remembered.
#pragma once

#include <map>
#include <set>
#include <string>

#include "app/check_data.h"
#include "app/check_report.h"
#include "plugins/registry.h"

class chk_Parameters {
 public:
  chk_Parameters(chk_Report& report, const chk_Archive& archive) : report_(report), archive_(archive) {}

  // Fills statement.params; warns of numbered names past the count the type reads.
  void Read(chk_Statement& statement);
  // Every parameter of the statement, and the required ones left out. cutBySpace: a space cut the
  // last parameter's expression short. The labels the values name are noted in section.uses.
  void Check(chk_Section& section, chk_Statement& statement, bool cutBySpace);

 private:
  // A picture script: its float variables (names in lower case, as parameters are found), or the
  // message that stops it.
  struct PictureScript {
    std::string problem;
    std::set<std::string> floats;
  };

  void CheckParam(chk_Section& section, chk_Statement& statement, const reg_Type& row, chk_Param& param,
                  bool cutBySpace);
  void CheckUnknown(const chk_Statement& statement, const reg_Type& row, const chk_Param& param);
  void CheckNumber(const chk_Statement& statement, const chk_Param& param);
  void CheckPathPoints(const chk_Statement& statement);
  void CheckSceneSlot(const chk_Statement& statement);
  void CheckKey(chk_Section& section, chk_Statement& statement, const chk_Param& param, bool cutBySpace);
  void CheckInput(chk_Section& section, chk_Statement& statement, const chk_Param& param, lst_Kind kind,
                  bool cutBySpace);
  void CheckLabel(chk_Section& section, chk_Statement& statement, const std::string& label, size_t at,
                  std::string_view what, lst_Kind kind, bool caret);
  void CheckExpression(chk_Section& section, chk_Statement& statement, const chk_Param& param, bool wantStream,
                       bool cutBySpace);
  void CheckEntry(const chk_Statement& statement, const chk_Param& param);
  void CheckPicture(const chk_Statement& statement, const chk_Param& param);
  void CheckPalette(const chk_Statement& statement, const chk_Param& param);
  void CheckScript(const chk_Statement& statement, const chk_Param& param);
  const PictureScript& ScriptOf(const std::string& name);
  std::string Missing(std::string_view name) const;

  chk_Report& report_;
  const chk_Archive& archive_;
  std::map<std::string, PictureScript> scripts_;
  std::map<std::string, std::string> pictures_;  // lower-case entry name -> problem ("" loads)
};
