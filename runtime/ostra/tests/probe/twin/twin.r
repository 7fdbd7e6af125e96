# TestProbeTwin's resources: declarations of its own, its map and the string its twin has too.
resource 'CMDS' 128 "Commands" textfile "commands.txt" end

resource 'XRMP' 15200 "Map"
  map 'STR ' 1 200
end

resource 'STR ' 200 "Whose" pstring "the twin's own" end
