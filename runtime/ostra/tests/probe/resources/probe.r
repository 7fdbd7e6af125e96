# TestProbe's resources: its declarations, its map and a string that its twin has too.
resource 'CMDS' 128 "Commands" textfile "../commands.txt" end

resource 'XRMP' 15100 "Map"
  map 'STR ' 1 200
end

resource 'STR ' 200 "Whose" pstring "the probe's own" end
resource 'STR ' 201 "Probe only" pstring "only the probe has this" end
