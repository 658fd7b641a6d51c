/*
 * Gives editor tests a set of small archives that need no files on disk, together with helpers
 * that find a widget by name and answer a message box. Constructing LinkedArchives fills the game
 * database and then hands all three archives to `refs`, which is ready for use from then on.
 */
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/LinkReferences.h"
#include "testing/DatabaseBuilder.h"
#include "testing/QtTesting.h"

namespace Myrel::Testing {

// Archives to resolve links in, built in memory: models, a names table, a game database.
struct LinkedArchives {
  static std::unique_ptr<Archives::BIGArchive> Graphics() {
    auto archive = std::make_unique<Archives::BIGArchive>(1);
    auto bank = std::make_unique<Archives::BIGBank>("BANK0", 0, 1, *archive);
    struct Asset {
      uint32_t id, type;
      const char* symbol;
    };
    for (const Asset& asset : {Asset{1, 1, "MESH_WOLF"}, Asset{2, 6, "ANIM_WALK"}, Asset{3, 2, "MESH_BEAR"},
                               Asset{4, 1, "TREE_OAK"}, Asset{5, 4, "MESH_DOOR_OAK"}, Asset{6, 5, "MESH_Door"}}) {
      // Entries refer to their bank and the bank to its archive, so each owner is created first;
      // moving the unique_ptr later leaves the bank at the same address.
      bank->AddEntry(std::make_unique<Archives::AssetEntry>(asset.symbol, asset.id, asset.type, *bank));
    }
    archive->AddBank(std::move(bank));
    return archive;
  }
  static NamesTableDescription NamesTable() {
    NamesTableDescription table;
    // The keys are in no order, and 3000000000 is above 2147483647, so it fits only an unsigned
    // 32-bit value.
    table.names = {{7, "CREATURE"}, {3000000000u, "CWolfDef"}, {1, "FLORA"}};
    return table;
  }

  // Declaration order matters: `game` is built from `names`, and `refs`, declared last, is
  // destroyed before the archives it was given pointers to.
  std::unique_ptr<Archives::BIGArchive> graphics = Graphics();
  Archives::NamesBINArchive names{BuildNamesTable(NamesTable()), "names.bin"};
  Archives::GameBINArchive game{Archives::GameBINArchive::Header{1, 0, 2, 3, 4, 5, 6, 7, 8}, names};
  ContentManagement::GameBIN::LinkReferences refs;

  LinkedArchives() {
    for (const auto& [name, definition] : std::vector<std::pair<std::string, std::string>>{
             {"WOLF", "CREATURE"}, {"WPN_AXE", "WEAPON"}, {"WPN_BOW", "WEAPON"}, {"OAK", "FLORA"}}) {
      game.AddEntry(name, definition, std::vector<uint8_t>{0, 0, 0});
    }
    refs.SetGraphics(graphics.get());
    refs.SetNames(&names);
    refs.SetGame(&game);
  }
};

template <typename Widget = QWidget>
Widget& Child(const QWidget& parent, const char* name) {
  auto* child = parent.findChild<Widget*>(name);
  if (child == nullptr) throw std::logic_error(std::string("no child ") + name);
  return *child;
}

// What a message box said, and closes it with OK.
struct MessageBoxSeen {
  QString caption, text;
};

// Call this before the action that opens the box, and keep `seen` alive until then, as the
// callback holds a reference to it. A modal widget that is no QMessageBox leaves `seen` unchanged.
inline void CloseNextMessageBox(MessageBoxSeen& seen) {
  WhenModal([&seen](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box == nullptr) return;
    seen = {box->windowTitle(), box->text()};
    box->button(QMessageBox::Ok)->click();
  });
}

}  // namespace Myrel::Testing
