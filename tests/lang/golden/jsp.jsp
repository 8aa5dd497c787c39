<%@ page contentType="text/html; charset=UTF-8" import="java.util.*" %>
<html>
<body>
<%
    // the departures of today
    List<String> times = (List<String>) request.getAttribute("times");
    int count = times == null ? 0 : times.size();
%>
<h1>Departures: <%= count %></h1>
<ul>
<% for (String t : times) { %>
  <li class="time"><%= t %></li>
<% } %>
</ul>
</body>
</html>
